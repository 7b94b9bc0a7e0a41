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
# Qt loads some of what the program needs at run time, where dpkg-shlibdeps
# does not look: the SVG plugins that draw the icon, the logo and the
# pictures, and Qt's Russian texts. The package depends on the packages that
# hold these files where it is built (PackageDepends.cmake): the SVG plugins
# are in libqt6svg6 on Debian 12 but in qt6-svg-plugins on Debian 13, where
# an alternative of the two would be met by libqt6svg6 alone, which the
# program links anyway.
set(CPACK_LUMO_RUNTIME_FILES
  ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/iconengines/libqsvgicon.so
  ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/imageformats/libqsvg.so
  ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ru.qm)
# The package of the linked SVG library, which dpkg-shlibdeps names anyway
# (with its version): on Debian 12 it also holds the plugins.
set(CPACK_LUMO_LINKED_FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBS}/libQt6Svg.so.6)
# The board's Wayland buffers reach the display and the surfaces through
# Qt's native interface, which Qt keeps only within one version of Qt.
set(CPACK_LUMO_QT_CORE_FILE ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBS}/libQt6Core.so.6)
# The desktop's own file dialogs: Qt shows them through a platform theme
# that it loads when the desktop asks for it. GNOME and the other GTK
# desktops get GTK's dialogs through the gtk3 theme; the portal theme gives
# the desktop portal's (GNOME's or KDE's) in a sandbox or when
# QT_QPA_PLATFORMTHEME=xdgdesktopportal asks for it. Both packages bear the
# same names on Debian 12 and 13. KDE Plasma's own Qt 6 theme is in
# plasma-integration only from Plasma 6 (Debian 13, Qt 6.8) on; a Plasma
# desktop has it installed anyway, so it is only suggested, and only where
# it holds a theme for Qt 6.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-gtk-platformtheme, qt6-xdgdesktopportal-platformtheme")
if(Qt6_VERSION VERSION_GREATER_EQUAL 6.6)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "plasma-integration")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageDepends.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of the text of an LED running-line board")
# The extended description (CPack puts the summary above it): English
# first, then the same in Russian; CPack indents the lines and marks
# the empty one as Debian's control format wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Type the line of a one-line LED dot-matrix board, give its characters a
red, green or yellow colour and a mode (steady, flash, scroll up or down),
insert pauses of whole seconds, keep the text in RTF files and watch it
run on an emulated board at the board's own speed, and load it into a
physical board over a serial line or TCP, or into a file. The command-line
tool lumo-cli encodes, decodes and sends board strings and renders the
board as pictures or an animated GIF.

Редактор текста для светодиодного табло «бегущая строка»: набор строки,
цвет символов (красный, зелёный, жёлтый), режимы (постоянно, мигание,
прокрутка вверх и вниз), паузы в целых секундах, файлы RTF, эмулятор
табло с настоящей скоростью и загрузка текста в табло через
последовательный порт, по TCP или в файл. Программа командной строки
lumo-cli кодирует, разбирает и отправляет строку для табло и рисует
табло в картинки или GIF.")
include(CPack)
