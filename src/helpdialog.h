#ifndef HELPDIALOG_H
#define HELPDIALOG_H

#include <QDialog>

class QLabel;

// The modal help and about window: title, version, the maker's notice and contact links,
// then usage notes, terminology, the formulas and background on HbA1c in one scrolling
// column, closed with "Done". It is built anew for every opening and keeps no state.
class HelpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelpDialog(QWidget *parent = nullptr);
    ~HelpDialog() override;

private:
    static QLabel *makeBodyLabel(const QString &text, bool bold, bool underline, bool openLinks);
    static QLabel *makeHeadingLabel(const QString &text);
};

#endif // HELPDIALOG_H
