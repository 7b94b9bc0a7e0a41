# `make package`: a .deb of what `cmake --install` puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Lumo developers <team@lumotablo.ru>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lumo developers <team@lumotablo.ru>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of the text of an LED running-line board")
# The extended description (CPack puts the summary above it): English
# first, then the same in Russian; CPack indents the lines and marks
# the empty one as Debian's control format wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Type the line of a one-line LED dot-matrix board, give its characters a
red, green or yellow colour and a mode (steady, flash, scroll up or down),
insert pauses of whole seconds, keep the text in RTF files and watch it
run on an emulated board at the board's own speed. The command-line tool
lumo-cli encodes and decodes board strings and renders the board as
pictures or an animated GIF.

Редактор текста для светодиодного табло «бегущая строка»: набор строки,
цвет символов (красный, зелёный, жёлтый), режимы (постоянно, мигание,
прокрутка вверх и вниз), паузы в целых секундах, файлы RTF и эмулятор
табло с настоящей скоростью. Программа командной строки lumo-cli
кодирует и разбирает строку для табло и рисует табло в картинки или GIF.")
include(CPack)
