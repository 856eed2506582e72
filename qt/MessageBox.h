// The end-of-game message: a plain modal box with one OK button.
#pragma once

#include <QString>

class QWidget;

// Shows the text, each carriage return as a line break, and returns once the
// player has closed the box (OK, Enter or Esc). The owner is disabled
// meanwhile.
void ShowGameMessage(QWidget *owner, const QString &text);

// The text as the box lays it out: carriage returns become line breaks,
// which not every style draws for a lone CR.
QString MessageBoxText(const QString &text);
