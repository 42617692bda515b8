#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

// "Список открытых файлов": a list of names to choose one from. Its result is a ModalResult:
// Ok from "Выбрать" (whether or not the list has entries), Cancel from "Закрыть", Esc or the close
// box.
class TFmListEditWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TFmListEditWindow(QWidget *parent = nullptr);

    // The entry chosen with "Выбрать"; kept as it was when the list is empty.
    QString SelectName;

    QListWidget *RzListBoxName;

    // Replaces the entries of the list.
    void setNames(const QStringList &names);

    QPushButton *selectButton() const { return m_selectButton; }
    QPushButton *closeButton() const { return m_closeButton; }

public slots:
    void selectClick();
    void closeClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_selectButton;
    QPushButton *m_closeButton;
};
