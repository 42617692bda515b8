// A new untitled document, the password change, and the password dialog as the document
// commands use it.
#include "shell/document_workflows.h"

#include "dialogs/input_password.h"
#include "editor/edit_window.h"
#include "editor/richedit.h"
#include "platform/prompts.h"
#include "shell/viewtext.h"

#include <QAction>
#include <QMdiArea>

namespace {
constexpr int UntitledNumbers = 99;
} // namespace

void DocumentWorkflows::ActNewFileExecute()
{
    auto *window = new TFmEditWindow(m_view);
    m_view.mdiArea->addSubWindow(window);
    window->show();
    m_view.mdiArea->setActiveSubWindow(window);

    window->Version = 35;
    window->Type_Doc = m_view.Shifr ? TType_doc::Crp : TType_doc::Rtf;
    // takeUntitledNumber returns 0 once all 99 numbers are taken. The window then keeps its
    // default caption and NameFile and gets no Doc_N.
    if (const int n = takeUntitledNumber()) {
        const QString caption = QStringLiteral("Без имени~") + QString::number(n);
        window->setWindowTitle(caption);
        window->NameFile = caption;
        window->Doc_N = n;
    }
    window->Menu_Handle = m_view.AddNameWindowtoMenu(window->windowTitle());
    window->showMaximized();
    m_view.actions.ActionFavorit->setEnabled(false);
    window->RzRichEdit1->setFocus();
}

int DocumentWorkflows::takeUntitledNumber(int preferred)
{
    // A number is free when it lies in 1..99 and its NoName slot is 0. The preferred number is
    // used if free, else the lowest free one; e.g. with 1 and 2 taken and preferred 0, the scan
    // gives 3.
    auto free = [this](int n) { return n >= 1 && n <= UntitledNumbers && m_view.NoName[size_t(n)] == 0; };
    int n = preferred;
    if (!free(n)) {
        n = 1;
        while (n <= UntitledNumbers && !free(n))
            ++n;
    }
    if (n > UntitledNumbers)
        return 0;
    m_view.NoName[size_t(n)] = 1;
    return n;
}

void DocumentWorkflows::ChangePassword()
{
    if (askPassword(true) != int(ModalResult::Ok))
        return;
    // With no active edit window, the accepted password is stored nowhere.
    if (TFmEditWindow *window = m_view.activeEditWindow())
        window->KeyPass = m_view.FmInputPassword->MPResult;
}

int DocumentWorkflows::askPassword(bool confirm)
{
    TFmInputPassword &dialog = *m_view.FmInputPassword;
    dialog.setConfirmation(confirm);
    const int result = m_view.prompts().execDialog(dialog);
    // Reset so later plain asks, such as tryPasswords' own, show no confirmation field.
    dialog.setConfirmation(false);
    return result;
}

bool DocumentWorkflows::tryPasswords(const QString &known, QString &password,
                                     const std::function<PasswordTry(const QString &)> &attempt)
{
    const bool reuse = m_view.MenuShowPassword->isChecked();
    QString untried = known;
    bool knownFailed = false;
    // Each turn tries one password: first the known one; then, when reuse is on and nothing has
    // failed yet, the dialog's last result without asking; otherwise a fresh dialog answer. A
    // wrong known password goes on to the dialog silently. Any other wrong one shows an error and
    // asks again, except when reuse is on and the known password never failed, which returns
    // false.
    for (;;) {
        if (!untried.isEmpty()) {
            password = untried;
            untried.clear();
        } else {
            if (knownFailed || !reuse || m_view.FmInputPassword->MPResult.isEmpty()) {
                if (askPassword(false) != int(ModalResult::Ok))
                    return false;
            }
            password = m_view.FmInputPassword->MPResult;
        }
        switch (attempt(password)) {
        case PasswordTry::Accepted:
            return true;
        case PasswordTry::Failed:
            return false;
        case PasswordTry::Wrong:
            if (!known.isEmpty() && !knownFailed) {
                knownFailed = true;
                continue;
            }
            m_view.prompts().error(QStringLiteral("Не верный пароль."));
            if (reuse && !knownFailed)
                return false;
        }
    }
}

// No container is written under an empty password: the user is asked until one is given.
bool DocumentWorkflows::obtainWritePassword(TFmEditWindow &window)
{
    while (window.KeyPass.isEmpty()) {
        if (askPassword(true) != int(ModalResult::Ok))
            return false;
        window.KeyPass = m_view.FmInputPassword->MPResult;
    }
    return true;
}
