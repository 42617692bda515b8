#pragma once

#include <QList>

class QAction;
class QObject;

// Every command of the program, one action each; menus, the toolbar and the editor windows'
// context menus all point to these. Object names are the action names, by which editor windows
// find them.
struct MainActions
{
    // The program's own commands.
    QAction *ActNewFile = nullptr;
    QAction *ActOpenFile = nullptr;
    QAction *ActSaveFile = nullptr;
    QAction *ActSaveAs = nullptr;
    QAction *ActOnOffCript = nullptr;
    QAction *ActCangePassword = nullptr;
    QAction *ActExit = nullptr;
    QAction *ActionFavorit = nullptr;
    QAction *WindowCloseAll = nullptr;
    QAction *RichEditSaveStyle = nullptr;
    QAction *RichEditAssignStyle = nullptr;
    QAction *ActTxTBackGrndColor = nullptr;
    QAction *ActAssigBookmarkGr = nullptr;
    QAction *ActAssigBookmarkPodGr = nullptr;
    QAction *ActAssigBookmarkItemGr = nullptr;
    QAction *ActClearStyleBookMark = nullptr;
    QAction *ActCreateMapDoc = nullptr;
    QAction *ActVisitka = nullptr;

    // Standard commands that act on the focused edit control or on the child windows.
    QAction *EditCut1 = nullptr;
    QAction *EditCopy1 = nullptr;
    QAction *EditPaste1 = nullptr;
    QAction *EditSelectAll1 = nullptr;
    QAction *EditUndo1 = nullptr;
    QAction *EditRedo1 = nullptr; // ours: the step undone last, again
    QAction *EditDelete1 = nullptr;
    QAction *RichEditBold1 = nullptr;
    QAction *RichEditItalic1 = nullptr;
    QAction *RichEditUnderline1 = nullptr;
    QAction *RichEditStrikeOut1 = nullptr;
    QAction *RichEditBullets1 = nullptr;
    QAction *RichEditAlignLeft1 = nullptr;
    QAction *RichEditAlignRight1 = nullptr;
    QAction *RichEditAlignCenter1 = nullptr;
    QAction *FontEdit1 = nullptr;
    QAction *SearchFind1 = nullptr;
    QAction *SearchReplace1 = nullptr;
    QAction *WindowCascade1 = nullptr;
    QAction *WindowTileHorizontal1 = nullptr;
    QAction *WindowTileVertical1 = nullptr;
    QAction *WindowMinimizeAll1 = nullptr;
    QAction *WindowClose1 = nullptr;
    QAction *FilePrintSetup1 = nullptr;
    QAction *FilePageSetup1 = nullptr;

    // The action list, in the order above.
    QList<QAction *> ActionList1;

    // Creates every action, owned by owner, with its caption, hint, image, shortcut and start
    // state.
    static MainActions create(QObject *owner);

    // The picture of an action; changes with the encryption switch.
    static constexpr int ImageEncryptionOn = 20;
    static constexpr int ImageEncryptionOff = 21;
};
