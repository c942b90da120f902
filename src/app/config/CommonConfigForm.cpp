/*
 * Base for modal configuration dialogs: the constructor puts a toolbar, built from the Pattern's
 * buttons, above a body layout that subclasses fill through AddFrame and the widget helpers. The
 * subclass calls Load once its widgets exist, and Load fills them through RefreshUIFromConfig.
 * Toolbar clicks go through ToolbarButtonClick to Check, Save, help, close or OtherButtonClick;
 * Check and Save both run the subclass's ApplySettings inside Guarded, which turns a thrown error
 * into a log line and a false result. Settings, message boxes and logging all reach the shared
 * objects through Program().
 */
#include "app/config/CommonConfigForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/widgets/IconBinding.h"
#include "core/OutsideText.h"
#include "core/RuntimeError.h"
#include "core/Text.h"
#include "core/Value.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProgramContext.h"
#include "foundation/QALConfiguration.h"
#include "foundation/QALLoggerTXT.h"
#include "foundation/QALmsgBoxHandler.h"
#include "platform/qt/QtWindowFit.h"

namespace {

constexpr int kExclamation = 48;
constexpr int kInformation = 64;

// The second field is the key ToolbarButtonClick matches after lower-casing both sides, so
// kClose's "Close" still reaches the close branch.
const ToolbarButtons::Button kCheck{"Apply Settings", "check",
                                    "Applies settings (but does not save into configuration XML)"};
const ToolbarButtons::Button kSave{"Save Settings", "save", "Applies Settings and Saves them into Configuration XML"};
const ToolbarButtons::Button kHelp{"Help", "help", "Displays Help Article"};
const ToolbarButtons::Button kClose{"Close", "Close", "Closes this form"};

}  // namespace

std::vector<ToolbarButtons::Button> CommonConfigForm::StandardButtons() { return {kCheck, kSave, kHelp, kClose}; }

// A form built with these buttons has no "save" key, so ToolbarButtonClick drops any save request
// it gets.
std::vector<ToolbarButtons::Button> CommonConfigForm::ApplyOnlyButtons() { return {kCheck, kHelp, kClose}; }

// The window is fitted to its title and to the screen before any body content exists, so later
// widgets only grow it through the layouts.
CommonConfigForm::CommonConfigForm(const IconBinding* icons, QWidget* owner, const QString& caption, Pattern pattern)
    : QDialog(owner), icons_(icons), pattern_(std::move(pattern)) {
  setWindowTitle(caption);
  platform::qt::FitWidthToTitle(this);
  platform::qt::FitOnScreen(this);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  myToolBar_ = new QToolBar("myToolBar", this);
  myToolBar_->setObjectName("myToolBar");
  myToolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Each button gets its own Add call with a one-button list; the callback captures this, which
  // the toolbar cannot outlive because the dialog is its parent.
  for (const ToolbarButtons::Button& b : pattern_.buttons)
    ToolbarButtons::Add(myToolBar_, {b}, [this](const std::string& key) { ToolbarButtonClick(key); });
  layout->addWidget(myToolBar_);

  // The body takes stretch factor 1, so extra height goes to the settings, not to the toolbar;
  // AddFrame appends to it in call order.
  body_ = new QVBoxLayout;
  body_->setContentsMargins(9, 6, 9, 9);
  body_->setSpacing(6);
  layout->addLayout(body_, 1);
}

// With no icon binding the toolbar keeps no icons; a RefreshUIFromConfig that returns false or
// throws produces one box, with buttons 0.
void CommonConfigForm::Load() {
  if (icons_) icons_->initToolbar(myToolBar_);
  if (!Guarded("RefreshUIFromConfig", [this] { return RefreshUIFromConfig(); }))
    Box("Failed to refresh UI from CONFIG", 0);
}

void CommonConfigForm::ToolbarButtonClick(const std::string& key) {
  const std::string k = core::LCase(key);
  // Only the keys of this form's own buttons act: a form without a save button never saves.
  const bool own = std::any_of(pattern_.buttons.begin(), pattern_.buttons.end(),
                               [&k](const ToolbarButtons::Button& b) { return core::LCase(b.key) == k; });
  if (!own) return;
  if (k == "check") {
    Check();
  } else if (k == "save") {
    Save();
  } else if (k == "help") {
    if (!ShowHelp()) Box("Unable to display help", kExclamation);
  } else if (k == "close") {
    reject();  // hides the form, which ends its modal show
  } else {
    // Any other key of this form's own buttons reaches the subclass already lower-cased.
    OtherButtonClick(k);
  }
}

// SettingsApplied runs only after a successful apply, and closeAfterCheck closes the form whether
// the apply succeeded or failed.
void CommonConfigForm::Check() {
  if (Guarded("ApplySettings", [this] { return ApplySettings(); })) {
    SettingsApplied();
    if (pattern_.confirmApply) Box("Settings applied.", kInformation);
  } else {
    Box("Unable to apply settings", kExclamation);
  }
  if (pattern_.closeAfterCheck) reject();
}

// A failed apply returns before SaveConfiguration, so nothing is written; after a good apply
// SettingsApplied runs before the save, whatever the save's outcome.
void CommonConfigForm::Save() {
  if (!Guarded("ApplySettings", [this] { return ApplySettings(); })) {
    Box("Unable to apply settings", kExclamation);
    return;
  }
  SettingsApplied();
  if (CommonGlobals::SaveConfiguration())
    Box("Saved successfully", kInformation);
  else
    Box("Unable to save configuration", kExclamation);
}

// True unless ShowHelpTopic throws, in which case Guarded logs the error and returns false.
bool CommonConfigForm::ShowHelp() {
  return Guarded("ShowHelp", [this] {
    CommonGlobals::ShowHelpTopic(pattern_.helpTopic);
    return true;
  });
}

// The frame takes ownership of the inner layout and lands below every frame added before it.
QGroupBox* CommonConfigForm::AddFrame(const QString& caption, QLayout* inner) {
  auto* frame = new QGroupBox(caption, this);
  frame->setLayout(inner);
  body_->addWidget(frame);
  return frame;
}

// A maxWidth of zero or less leaves the width unbounded.
QLineEdit* CommonConfigForm::NewBox(QWidget* parent, const char* name, int maxWidth) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  if (maxWidth > 0) box->setMaximumWidth(maxWidth);
  return box;
}

QRadioButton* CommonConfigForm::NewOption(const QString& caption, QWidget* parent, const char* name) {
  auto* option = new QRadioButton(caption, parent);
  option->setObjectName(name);
  return option;
}

QGroupBox* CommonConfigForm::AddOnOffFrame(const QString& caption, QRadioButton*& on, const char* onName,
                                           QRadioButton*& off, const char* offName) {
  auto* row = new QHBoxLayout;
  // The out-parameters are set before the frame is built, so the caller's fields point at the
  // buttons; neither button is checked here.
  on = NewOption("Enabled", this, onName);
  off = NewOption("Disabled", this, offName);
  row->addWidget(on);
  row->addWidget(off);
  row->addStretch(1);
  // The frame takes both buttons as its children, which makes them one group.
  return AddFrame(caption, row);
}

QALConfiguration& CommonConfigForm::Config() {
  QALConfiguration* config = Program().config;
  // Error 91: the program has no configuration store (object variable not set).
  if (!config) core::Raise(91, "CommonConfigForm");
  return *config;
}

// Reading and writing both go through Config, so without a configuration store either one raises
// error 91.
std::string CommonConfigForm::Setting(const std::string& key) { return Config().item(key); }

void CommonConfigForm::Setting(const std::string& key, const std::string& value) { Config().item(key, value); }

// With no message-box handler nothing is shown and 1 comes back, which callers receive as the
// answer.
int CommonConfigForm::Box(const std::string& prompt, int buttons, std::optional<std::string> title) {
  QALmsgBoxHandler* box = Program().msgBox;
  return box ? box->QalMsgBox(prompt, buttons, std::move(title)) : 1;
}

void CommonConfigForm::Log(const std::string& text, int level) {
  if (QALLoggerTXT* logger = Program().logger) logger->WriteLog(text, level);
}

// Non-numeric text is refused; otherwise the value is converted, clamped and written to both the
// setting and the box. Example: lo 1, hi 60, text "90" stores "60" and the box then shows 60.
void CommonConfigForm::ApplyNumber(QLineEdit* box, const std::string& key, std::int32_t lo, std::int32_t hi,
                                   Width width) {
  const std::string text = box->text().toStdString();
  if (!core::IsNumericText(text)) {
    RefuseNumber(box, key);
    return;
  }
  const core::Value typed(text);
  const std::int32_t whole = width == Width::Integer ? typed.ToInteger() : typed.ToLong();
  const std::string stored = std::to_string(std::clamp(whole, lo, hi));
  Setting(key, stored);
  box->setText(QString::fromStdString(stored));
}

// The box goes back to the stored value, so a refused entry leaves the setting as it was.
void CommonConfigForm::RefuseNumber(QLineEdit* box, const std::string& key) {
  Box("Invalid value provided for '" + key + "'. Will use previous value.", kExclamation, "Validation failed");
  box->setText(QString::fromStdString(Setting(key)));
}

// Both handlers log at level 0, a RuntimeError with its number and description, and then return
// false; anything neither catches passes through to the caller.
bool CommonConfigForm::Guarded(const char* operation, const std::function<bool()>& body) {
  try {
    return body();
  } catch (const core::RuntimeError& e) {
    Log(std::string(operation) + " failed: " + std::to_string(e.Number()) + " - " + core::OutsideText(e.Description()),
        0);
  } catch (const std::exception& e) {
    Log(std::string(operation) + " failed: " + core::OutsideText(e.what()), 0);
  }
  return false;
}
