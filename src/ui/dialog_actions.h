#pragma once

class QDialog;
class QHBoxLayout;

// The end row of an editing dialog: "取消" (text button, rejects) and, as the
// default button, "保存" (filled, accepts), both at the right.
QHBoxLayout *cancelSaveActions(QDialog *dialog);
