#pragma once

class QFileDialog;
class QHeaderView;

// The columns of a detailed file list: size, type and date as wide as their texts, the name
// taking the rest (Qt sizes them for short English texts).
void arrangeFileListColumns(QHeaderView &header);

// Qt's open and save dialogs as the program shows them: the detailed list with its size, type
// and date in Russian, wide enough to show them whole, at the size the user last gave the dialog.
void prepareFileDialog(QFileDialog &dialog);
// Keeps the dialog's size for the next one.
void rememberFileDialog(const QFileDialog &dialog);
