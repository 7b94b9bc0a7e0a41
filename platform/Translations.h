#pragma once

// Makes Qt's own texts Russian, whatever the system's language: the field's
// context menu, the buttons of message boxes, the file dialogs. Loads Qt's
// Russian catalogue from Qt's translations folder into the running
// application and makes Russian the default locale. Returns false when the
// catalogue is not installed; Qt's texts then stay English.
bool InstallRussianTranslations();
