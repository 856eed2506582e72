// What a screen reader finds in the window (through Qt's accessibility, which
// is AT-SPI on Linux), and what it is told as the game goes on.
//
// The menu bar is also the game's status display, and Qt would read it as
// seven menu items that can all be pressed, the numbers bare ("3") and the
// labels with their leading spaces. Here it reads as Start, a menu item that
// can be pressed, and three items that do nothing and each say what they
// count ("Your Score: 3", "Hi Score: 5", "Time: 12"); the label items before
// them are left out, since the numbers say them. The playfield is a graphic.
//
// Qt tells screen readers nothing when a menu bar item's text or state
// changes, so the items do it themselves (NotifyNameChanged,
// NotifyEnabledChanged): one event for each change, none for a caption set
// to what it already was.
#pragma once

#include <QList>
#include <QMenuBar>

class QAction;

// Whether a screen reader reads a number out unasked when it changes.
enum class TSpoken {
    OnRequest,  // only when the player goes to it: the time, the best score
    Politely,   // after whatever it is saying: the score
};

// The game's menu bar: a plain QMenuBar on screen, read as described above.
class TStatusMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit TStatusMenuBar(QWidget *parent = nullptr);

    // `number` is read with the caption of `label` before it, trimmed:
    // "Your Score: 3". `label` itself is left out of what a screen reader
    // lists. Both do nothing when pressed: neither offers a press.
    void ReadAsOne(QAction *label, QAction *number, TSpoken spoken);

    // What a screen reader lists, in order: the items not read as part of
    // another.
    QList<QAction *> ReadItems() const;
    // The name a screen reader reads for an item of this bar.
    QString ReadName(const QAction *item) const;
    // An item that does something when pressed (Start), rather than a
    // number or a label.
    bool IsCommand(const QAction *item) const;
    TSpoken Spoken(const QAction *item) const;

private:
    struct TNumber {
        const QAction *number;
        const QAction *label;
        TSpoken spoken;
    };
    const TNumber *numberOf(const QAction *item) const;
    bool isLabel(const QAction *item) const;

    QList<TNumber> numbers_;
};

// Tell screen readers that an item's text, and so its name, has changed; a
// score read politely is also said.
void NotifyNameChanged(QAction *item);
// Tell screen readers that an item was greyed or is offered again.
void NotifyEnabledChanged(QAction *item);
