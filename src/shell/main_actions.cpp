/*
 * Builds all of the main window's actions from one table. Each row names the MainActions member to
 * fill, the object name, caption, hint, image index, shortcut and start state. create walks the
 * rows in order, so ActionList1 follows the table, and the table follows the field order of
 * MainActions. After the loop, the encryption switch gets its tag, and the three alignment actions
 * are tied into one exclusive group.
 */
#include "shell/main_actions.h"

#include "platform/image_list.h"

#include <QAction>
#include <QActionGroup>

namespace {

// Marks a row without an icon; index 0 is a real image, so it cannot serve as the marker.
constexpr int NoImage = -1;

// One action's description. checkable has a default, so only the formatting rows give an eighth
// value.
struct ActionRow
{
    // Pointer to the MainActions member that receives the created action, assigned through
    // actions.*field.
    QAction *MainActions::*field;
    const char16_t *name;
    const char16_t *caption;
    const char16_t *hint; // nullptr: none
    // Index into the image list, or NoImage.
    int image;
    const char16_t *shortcut; // nullptr: none
    bool enabled;
    // Only the bold, italic, underline, strikeout, bullets and alignment rows set this to true.
    bool checkable = false;
};

using A = MainActions;

// Captions and hints are the program's own texts, spaces included.
const ActionRow Rows[] = {
    {&A::ActNewFile, u"ActNewFile", u"Новый файл", u"Новый файл", 0, u"Ctrl+N", true},
    {&A::ActOpenFile, u"ActOpenFile", u"Открыть файл", u"Открыть файл", 69, u"Ctrl+O", true},
    {&A::ActSaveFile, u"ActSaveFile", u"Сохранить", u"Сохранить файл", 4, u"Ctrl+S", false},
    {&A::ActSaveAs, u"ActSaveAs", u"Сохранить как", u"Сохранить файл c другим именем", 6, nullptr, false},
    {&A::ActOnOffCript, u"ActOnOffCript", u"Отключить шифрование", u"Включить/Выключить режим шифрования",
     MainActions::ImageEncryptionOn, nullptr, true},
    {&A::ActCangePassword, u"ActCangePassword", u"Изменить пароль шифрования    ",
     u"Изменить пароль шифрования", 24, nullptr, true},
    {&A::ActExit, u"ActExit", u"Выход", u"Выход", 22, u"Alt+X", true},
    {&A::ActionFavorit, u"ActionFavorit", u"ActionFavorit", nullptr, 89, nullptr, false},
    {&A::WindowCloseAll, u"WindowCloseAll", u"Закрыть все окна", u"Закрыть все окна", 85, nullptr, true},
    {&A::RichEditSaveStyle, u"RichEditSaveStyle", u"Сохранить стиль текста", nullptr, NoImage, u"Ctrl+Alt+T",
     true},
    {&A::RichEditAssignStyle, u"RichEditAssignStyle", u"Применить стиль текста", nullptr, 71, u"Ctrl+T",
     false},
    {&A::ActTxTBackGrndColor, u"ActTxTBackGrndColor", u"Изменить фон текста",
     u"Изменить фон выделенного текста", 91, nullptr, false},
    {&A::ActAssigBookmarkGr, u"ActAssigBookmarkGr", u"для Группы", nullptr, NoImage, nullptr, false},
    {&A::ActAssigBookmarkPodGr, u"ActAssigBookmarkPodGr", u"для Подгруппы", nullptr, NoImage, nullptr, false},
    {&A::ActAssigBookmarkItemGr, u"ActAssigBookmarkItemGr", u"для элемента группы", nullptr, NoImage, nullptr,
     false},
    {&A::ActClearStyleBookMark, u"ActClearStyleBookMark", u"очистить все стили активного документа", nullptr,
     NoImage, nullptr, false},
    {&A::ActCreateMapDoc, u"ActCreateMapDoc", u"Создать карту документа", u"Создать карту документа", 95,
     nullptr, false},
    {&A::ActVisitka, u"ActVisitka", u"ActVisitka", u"Визитка", 99, nullptr, true},

    {&A::EditCut1, u"EditCut1", u"Вырезать", u"Вырезать и поместить в буфер обмена", 10, u"Ctrl+X", true},
    {&A::EditCopy1, u"EditCopy1", u"Копировать", u"Копировать в буфер обмена", 12, u"Ctrl+C", true},
    {&A::EditPaste1, u"EditPaste1", u"Вставить", u"Вставить из буфера обмена", 14, u"Ctrl+V", true},
    {&A::EditSelectAll1, u"EditSelectAll1", u"Выделить все", u"Выделить весь документ", 73, u"Ctrl+A", true},
    {&A::EditUndo1, u"EditUndo1", u"Отмена", u"Отменить действие", 16, u"Ctrl+Z", true},
    {&A::EditRedo1, u"EditRedo1", u"Повторить", u"Повторить действие", 17, u"Ctrl+Y", false},
    {&A::EditDelete1, u"EditDelete1", u"Удалить", u"Удалить выделенное", 8, u"Ctrl+Del", true},
    {&A::RichEditBold1, u"RichEditBold1", u"&Bold", u"Жирный шрифт", 28, u"Ctrl+B", true, true},
    {&A::RichEditItalic1, u"RichEditItalic1", u"&Italic", u"Наклонный шрифт", 29, u"Ctrl+I", true, true},
    {&A::RichEditUnderline1, u"RichEditUnderline1", u"&Underline", u"Подчеркнутый шрифт", 30, u"Ctrl+U", true,
     true},
    {&A::RichEditStrikeOut1, u"RichEditStrikeOut1", u"&Strikeout", u"Перечеркнутый шрифт", 31, nullptr, true,
     true},
    {&A::RichEditBullets1, u"RichEditBullets1", u"&Bullets", u"Маркировать список", 32, nullptr, true, true},
    {&A::RichEditAlignLeft1, u"RichEditAlignLeft1", u"Align &Left", u"Выровнять по левой кромке", 33, nullptr,
     true, true},
    {&A::RichEditAlignRight1, u"RichEditAlignRight1", u"Align &Right", u"Выровнять по правой кромке", 34,
     nullptr, true, true},
    {&A::RichEditAlignCenter1, u"RichEditAlignCenter1", u"&Center", u"Выровнять по центру", 35, nullptr, true,
     true},
    {&A::FontEdit1, u"FontEdit1", u"Изменить шрифт", u"Изменить шрифт", 40, nullptr, false},
    {&A::SearchFind1, u"SearchFind1", u"Поиск", u"Поиск контекста в тексте", 45, u"Ctrl+F", true},
    {&A::SearchReplace1, u"SearchReplace1", u"Заменить", u"Заменить текст", 46, nullptr, true},
    {&A::WindowCascade1, u"WindowCascade1", u"Каскадом", u"Расположить окна каскадом", 47, nullptr, false},
    {&A::WindowTileHorizontal1, u"WindowTileHorizontal1", u"Горизонтально", u"Расположить окна горизонтально",
     49, nullptr, false},
    {&A::WindowTileVertical1, u"WindowTileVertical1", u"Вертикально", u"Расположить окна вертикально", 51,
     nullptr, false},
    {&A::WindowMinimizeAll1, u"WindowMinimizeAll1", u"Минизировать все", u"Минизировать все окна", 78,
     nullptr, false},
    {&A::WindowClose1, u"WindowClose1", u"Закрыть окно", u"Закрыть  окно", 79, u"Ctrl+F4", false},
    {&A::FilePrintSetup1, u"FilePrintSetup1", u"Печать", u"Печать", 67, nullptr, false},
    {&A::FilePageSetup1, u"FilePageSetup1", u"Настройка страницы", u"Настройка страницы", 82, nullptr, false},
};

} // namespace

// Every action and the alignment group are parented to owner, so their lifetime follows it. The
// returned struct holds only raw pointers to them.
MainActions MainActions::create(QObject *owner)
{
    MainActions actions;
    for (const ActionRow &row : Rows) {
        // Captions, names and hints are UTF-16 literals in the table and are converted here.
        auto *action = new QAction(QString::fromUtf16(row.caption), owner);
        action->setObjectName(QString::fromUtf16(row.name));
        if (row.hint) {
            action->setToolTip(QString::fromUtf16(row.hint));
            action->setStatusTip(QString::fromUtf16(row.hint));
        }
        // NoImage rows get no icon; any other index is looked up with imageListIcon.
        if (row.image != NoImage)
            action->setIcon(imageListIcon(row.image));
        // The shortcut is parsed from its portable text form, for example "Ctrl+N", and is left
        // unset when the row has nullptr.
        if (row.shortcut)
            action->setShortcut(QKeySequence(QString::fromUtf16(row.shortcut)));
        action->setCheckable(row.checkable);
        action->setEnabled(row.enabled);
        // Stores the pointer in the member the row names; for example, the first row fills
        // actions.ActNewFile.
        actions.*row.field = action;
        // Appended in table order, which makes the list match the field order declared in
        // MainActions.
        actions.ActionList1.append(action);
    }
    // The action's tag decides what the encryption switch does next: 1 switches it off.
    actions.ActOnOffCript->setData(1);

    // A QActionGroup is exclusive by default, so checking one alignment unchecks the other two.
    auto *alignment = new QActionGroup(owner);
    for (QAction *action :
         {actions.RichEditAlignLeft1, actions.RichEditAlignCenter1, actions.RichEditAlignRight1})
        alignment->addAction(action);
    return actions;
}
