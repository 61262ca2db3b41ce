#include "MuxWidget.h"

MuxWidget::MuxWidget(QWidget *parent) : QCheckBox(QStringLiteral("Hello"), parent)
{}
