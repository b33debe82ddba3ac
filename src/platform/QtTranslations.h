#pragma once

class QCoreApplication;

// Qt's own texts (standard buttons, context menus of text fields) in Chinese,
// whatever the system locale: the program speaks Chinese only. Texts the
// program sets itself are not touched. Returns false when the translation
// files are not installed; Qt's texts then stay English.
bool InstallQtTranslations(QCoreApplication& app);
