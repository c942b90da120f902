/*
 * Shared base for modal password dialogs. The constructor sets the name, title and help topic. A
 * derived dialog then calls Assemble with its own row widgets, which adds the OK, Cancel and Help
 * row, sizes the window and wires the buttons. Pass accepts the dialog and reject marks it
 * cancelled, so cancelled_ tells the caller which way it ended.
 */
#include "app/widgets/PasswordDialog.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "app/widgets/DialogParts.h"
#include "foundation/CommonGlobals.h"
#include "platform/qt/QtWindowFit.h"

PasswordDialog::PasswordDialog(const char* name, const char* caption, std::string helpTopic, QWidget* owner)
    : QDialog(owner), helpTopic_(std::move(helpTopic)) {
  setObjectName(name);
  setWindowTitle(caption);
  setModal(true);
}

void PasswordDialog::Assemble(const IconBinding* icons, std::initializer_list<QWidget*> rows, const char* okToolTip,
                              const char* cancelToolTip) {
  // Assemble must run before the dialog is used: the buttons exist and are connected only from
  // here.
  const DialogParts::Buttons buttons = DialogParts::OkCancelHelp(this, icons, okToolTip, cancelToolTip);
  btnOK_ = buttons.ok;
  btnCancel_ = buttons.cancel;
  btnHelpMe_ = buttons.help;

  auto* layout = new QVBoxLayout(this);
  for (QWidget* row : rows) layout->addWidget(row);
  layout->addLayout(buttons.row);
  setMinimumWidth(380);
  platform::qt::FitWidthToTitle(this);
  platform::qt::FitOnScreen(this);

  connect(btnOK_, &QPushButton::clicked, this, &PasswordDialog::btnOK_Click);
  connect(btnCancel_, &QPushButton::clicked, this, &PasswordDialog::btnCancel_Click);
  connect(btnHelpMe_, &QPushButton::clicked, this, &PasswordDialog::btnHelpMe_Click);
}

// Clears cancelled_ before closing with Accepted, so a dialog that was cancelled earlier now reads
// as passed.
void PasswordDialog::Pass() {
  cancelled_ = false;
  done(Accepted);
}

void PasswordDialog::btnCancel_Click() { reject(); }

void PasswordDialog::btnHelpMe_Click() { CommonGlobals::ShowHelpTopic(helpTopic_); }

// Every cancel path arrives here and sets cancelled_ before closing: the Cancel button, Escape and
// closing the window.
void PasswordDialog::reject() {
  cancelled_ = true;
  QDialog::reject();
}
