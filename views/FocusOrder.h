#pragma once

class QWidget;

// Sets the Tab order of a form to follow its layout: container by container
// (a group box is finished before the next one starts), inside each from the
// top left to the bottom right, row by row, and the pages of a tab widget or
// tool box one after the other in page order. Hidden pages are laid out first
// so that their geometry is known before they are ever shown.
class FocusOrder
{
public:
    static void followLayout(QWidget *root);
};
