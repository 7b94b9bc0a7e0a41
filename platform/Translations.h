#pragma once

class QTranslator;

// Makes the program Russian, whatever the system's language.
//
// Our own words have English source texts in the code (tr()) and their
// Russian in the program's catalogue, translations/lumo_ru.ts, which the
// build compiles and carries inside the program: the link's messages, with
// the plural forms of their counts. Qt's own texts (the field's context menu,
// the buttons of message boxes, the file dialogs) come from Qt's Russian
// catalogue in Qt's translations folder. Both are installed into the running
// application, and Russian becomes the default locale, in which numbers are
// written ("1,3"). The window installs them; lumo-cli does not, and speaks
// the English of the source texts (InstallEnglishPlurals).
//
// Returns false when either catalogue cannot be loaded: without Qt's, its
// texts stay English and ours are Russian all the same.
bool InstallRussianTranslations();

// Loads our own Russian catalogue into Translator, without installing it.
bool LoadOwnRussian(QTranslator &Translator);

// For lumo-cli, which speaks the English of the source texts: installs the
// English forms of the texts with a count ("1 byte", "2 bytes"), which a
// source text can give only one of. False when they cannot be loaded.
bool InstallEnglishPlurals();
