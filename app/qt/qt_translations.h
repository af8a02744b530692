#pragma once
// Qt's own texts (file dialogs, message-box buttons) in Japanese, like the
// window around them, whatever the user's locale.

class QCoreApplication;

// Loads Qt's Japanese catalogue (qtbase_ja.qm, Debian package
// qt6-translations-l10n) from Qt's translations folder into the application.
// False when it is not installed: Qt's texts stay English then.
bool installQtJapanese(QCoreApplication& application);
