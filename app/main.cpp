#include "dialogs/dialog_placement.h"
#include "platform/codepage.h"
#include "platform/image_list.h"
#include "platform/menu_item_size.h"
#include "platform/process_protection.h"
#include "platform/settings_store.h"
#include "platform/single_instance.h"
#include "recovery/recovery_keys.h"
#include "shell/document_recovery.h"
#include "shell/program_version.h"
#include "shell/themes.h"
#include "shell/viewtext.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Menus of the whole program are drawn in 10-point type.
void setMenuFontSize(int points)
{
    for (const char *widgetClass : {"QMenu", "QMenuBar"}) {
        QFont font = QApplication::font(widgetClass);
        font.setPointSize(points);
        QApplication::setFont(font, widgetClass);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    ProcessProtection::makeNonDumpable();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Vantor"));
    QApplication::setApplicationVersion(programFileVersion());
    // Desktops match the running window to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvel.Quorvel"));

    // One program per user and desktop: a later start hands its documents to the running one.
    const StartArguments start = StartArguments::parse(QApplication::arguments().mid(1));
    SingleInstance instance;
    if (!start.newInstance) {
        if (handDocumentsToRunningProgram(instance, start.documents))
            return 0;
        instance.listen();
    }

    // Qt's own dialogs speak Russian like the rest of the program.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    CodePage::setAnsi(SettingsStore::readAnsiCodePage());
    installIconTheme();
    QApplication::setWindowIcon(programIcon());
    setMenuFontSize(10);
    Themes::captureSystemLook();
    installMenuItemSizeStyle(app);
    ScreenFit::install();
    if (!Themes::apply(Themes::StartTheme))
        qWarning("The colour theme \"%s\" is missing; the system look stays.",
                 qPrintable(Themes::StartTheme));

    TFmViewText window(start.documents);
    QObject::connect(&instance, &SingleInstance::pathsReceived, &window, &TFmViewText::openDocuments);
    window.show();
    window.startRecovery(std::make_unique<KeychainRecoveryKeyStore>(), DocumentRecovery::defaultFolder());
    return app.exec();
}
