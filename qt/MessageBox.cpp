#include "qt/MessageBox.h"

#include "qt/ScreenPlacement.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Falls back on a Japanese font for the first line wherever the default
// font has no such glyphs.
constexpr const char *kJapaneseFallback = "IPAGothic";

class TMessageForm : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        // Centred on the screen, not on the game window.
        CentreOnScreen(*this);
    }
};

}  // namespace

QString MessageBoxText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void ShowGameMessage(QWidget *owner, const QString &text)
{
    TMessageForm box(owner);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(MessageBoxText(text));
    QFont font = box.font();
    // The family the default font really resolves to, not an alias such as
    // "Sans Serif", or the fallback would take over the Latin text as well.
    font.setFamilies({QFontInfo(font).family(), QString::fromLatin1(kJapaneseFallback)});
    box.setFont(font);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    ok->setIcon(QIcon());  // a plain button, whatever the style's habit
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
