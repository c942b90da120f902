/*
 * Shows a modal dialog with one grid row per facility, holding its last run date and the audit
 * details read with it, and writes edited dates back. The constructor builds the toolbar and the
 * grid and loads at once through LoadLastRunGrid. That method opens a connection from the
 * configured manager, walks the facilities the gatherer returns and fills each row through
 * lastRun_. SaveLastRunDates walks the same rows, reads back only the date column and writes each
 * non-empty date through lastRun_, using the interface id the load set. Grid rows and columns are
 * handled counting from 1 through Cell and SetCell, which convert to the widget's 0-based indexes.
 */
#include "app/tools/CommonLastRunViewer.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

#include "app/widgets/IconBinding.h"
#include "app/widgets/ToolbarButtons.h"
#include "core/OutsideText.h"
#include "core/Date.h"
#include "core/RuntimeError.h"
#include "core/Text.h"
#include "core/Value.h"
#include "foundation/CommonGlobals.h"
#include "foundation/CommonGlobalsConnections.h"
#include "foundation/ConnectionManager.h"
#include "foundation/HashTable.h"
#include "foundation/ProgramContext.h"
#include "foundation/QALConfiguration.h"
#include "foundation/QALLoggerTXT.h"
#include "foundation/QALmsgBoxHandler.h"
#include "import/model/CommonVarGatherer.h"
#include "platform/db/Connection.h"
#include "platform/ui/BusyPointer.h"
#include "platform/qt/QtWindowFit.h"

namespace {

// Dates show as they are typed and as the program's other windows show them.
constexpr const char* kDateFormat = "mm/dd/yyyy HH:nn:ss";

// Column captions in grid order. Their count sets the grid's column count, and the column numbers
// passed to Cell and SetCell count from 1 in this order.
constexpr const char* kHeaders[] = {"Facility", "Facility ID", "Last Run Date", "Audit User", "Workstation",
                                    "Netuser",  "IP",          "Local Path"};

void ShowBox(const std::string& prompt, int style) {
  // Nothing is shown when the program has no message-box handler; the style number goes to the
  // handler unchanged.
  if (QALmsgBoxHandler* box = Program().msgBox) box->QalMsgBox(prompt, style);
}

std::string ErrorText(const std::exception& e) {
  // A numbered error reports its own number and description. Any other exception gets number 0,
  // giving "0 - " followed by its what() text.
  if (const auto* numbered = dynamic_cast<const core::RuntimeError*>(&e))
    return std::to_string(numbered->Number()) + " - " + core::WindowText(numbered->Description());
  return "0 - " + core::WindowText(e.what());
}

// A manager filled from the configuration; false when the settings do not make one.
bool InitManager(ConnectionManager& cm) {
  // The save must not let a settings error escape, so the error is logged here and turned into a
  // plain failure. The load instead lets it reach its own catch.
  try {
    return CommonGlobals::InitVornKrymConnectionManager(cm);
  } catch (const std::exception& e) {
    if (QALLoggerTXT* logger = Program().logger)
      logger->WriteLog("The Krym connection settings cannot be read: " + ErrorText(e), 0);
    return false;
  }
}

// The log line names the facility's id and the reason; nothing is written when the program has no
// logger.
void NotSaved(const std::string& facility, const std::string& why) {
  if (QALLoggerTXT* logger = Program().logger)
    logger->WriteLog("Last run date of facility " + facility + " not saved: " + why, 0);
}

}  // namespace

CommonLastRunViewer::CommonLastRunViewer(const IconBinding* icons, QWidget* owner) : QDialog(owner) {
  setObjectName("CommonLastRunViewer");
  setWindowTitle("Last Run Dates");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  BuildToolbar();
  layout->addWidget(myToolBar_);

  fpSpread_ = new QTableWidget(0, static_cast<int>(std::size(kHeaders)), this);
  fpSpread_->setObjectName("fpSpread");
  QStringList headers;
  for (const char* h : kHeaders) headers << h;
  fpSpread_->setHorizontalHeaderLabels(headers);
  fpSpread_->horizontalHeader()->setStretchLastSection(true);
  fpSpread_->setAlternatingRowColors(true);
  fpSpread_->setWordWrap(false);
  // The grid sits below the toolbar and follows the window's size.
  auto* body = new QVBoxLayout;
  body->setContentsMargins(6, 0, 6, 6);
  body->addWidget(fpSpread_);
  layout->addLayout(body, 1);
  // Sets the date column's width for the still-empty grid; the resize and fit that follow keep the
  // dialog within the screen.
  WidenDateColumn();
  resize(900, 360);
  platform::qt::FitOnScreen(this);

  // Icons are bound only when a binding is given. The load runs last, after grid and toolbar
  // exist, so a failed load still leaves a complete, empty grid.
  if (icons) icons->initToolbar(myToolBar_);
  LoadLastRunGrid();
}

void CommonLastRunViewer::ShowModal(const IconBinding* icons, QWidget* owner) {
  // The dialog lives on this stack frame: exec blocks until it is closed or hidden, and the dialog
  // is destroyed on return.
  CommonLastRunViewer viewer(icons, owner);
  viewer.exec();
}

void CommonLastRunViewer::BuildToolbar() {
  myToolBar_ = new QToolBar("myToolBar", this);
  myToolBar_->setObjectName("myToolBar");
  myToolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Each button reports its key to ToolbarButtonClick. The Close key is capitalised, which is why
  // that method compares lower-cased keys.
  ToolbarButtons::Add(myToolBar_,
                      {{"Save Changes", "save", "Save last run dates to database"},
                       {"Help", "help", "Displays Help Article"},
                       {"Close", "Close", "Closes this form"}},
                      [this](const std::string& key) { ToolbarButtonClick(key); });
}

void CommonLastRunViewer::ToolbarButtonClick(const std::string& key) {
  // Example: the key "Close" becomes "close" here and matches. An unknown key does nothing.
  const std::string k = core::LCase(key);
  if (k == "save") {
    if (SaveLastRunDates())
      ShowBox("Saved successfully", 64);
    else
      ShowBox("Unable to save last run dates", 48);
  } else if (k == "help") {
    if (!ShowHelp()) ShowBox("Unable to display help", 48);
  } else if (k == "close") {
    // Hiding the modal dialog ends its exec, which returns control to ShowModal.
    hide();
  }
}

// Only ever widens the column. After resizeColumnsToContents narrows it to fit short or empty
// dates, this call restores room for a typed date.
void CommonLastRunViewer::WidenDateColumn() {
  // Wide enough for a whole date, typed or read, with the cell's and its editor's margins.
  const int margin = fpSpread_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, fpSpread_) + 1;
  // Example: a focus-frame metric of 2 gives margin 3, so a sample text 120 pixels wide needs 120
  // + 12 + 8 = 140 pixels.
  const int needed = fpSpread_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 4 * margin + 8;
  const int column = kLastRunDate - 1;
  if (fpSpread_->columnWidth(column) < needed) fpSpread_->setColumnWidth(column, needed);
}

std::string CommonLastRunViewer::Cell(int row, int column) const {
  // Row and column count from 1; a cell never set gives empty text.
  const QTableWidgetItem* item = fpSpread_->item(row - 1, column - 1);
  return item ? item->text().toStdString() : std::string();
}

void CommonLastRunViewer::SetCell(int row, int column, const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  // Only the last-run date is read back, so it is the only cell the user may edit.
  if (column != kLastRunDate) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  fpSpread_->setItem(row - 1, column - 1, item);
}

void CommonLastRunViewer::LoadLastRunGrid() {
  // The busy pointer lasts for this scope, so it also ends on the return and error paths.
  platform::ui::BusyScope busy(Program().ui.busy);
  try {
    // Settings that make no manager leave the grid empty without a word; settings that cannot
    // even be read are an error of the load like any other.
    ConnectionManager cm;
    if (!CommonGlobals::InitVornKrymConnectionManager(cm)) {
      fpSpread_->setRowCount(0);
      return;
    }
    platform::db::Connection cnn;
    cm.ConfigCnn4QALROOT(cnn);
    cnn.Open();

    // The interface id from the configuration is stored in lastRun_ before any read. Rows are only
    // ever created after this line, so any save with rows uses the same id.
    const std::int16_t collector = core::Value(Program().config->item("VORNKRYM\\G2_SERVER_INTERFACE_ID")).ToInteger();
    lastRun_.InterfaceID(collector);

    CommonVarGatherer gatherer;
    // A failed read leaves no rows, which also makes a later save report failure.
    if (!gatherer.ReadVornKrym(collector, cnn)) {
      fpSpread_->setRowCount(0);
    } else {
      gatherer.MoveFirst();
      // Rows are sized to the facility total first. The row counter and the gatherer's cursor
      // advance together, so row n holds the n-th facility.
      fpSpread_->setRowCount(gatherer.TotalFacility());
      const std::shared_ptr<HashTable> names = gatherer.FacilityNames();
      for (int row = 1; !gatherer.EOF_Facility(); ++row, gatherer.MoveNext_Facility()) {
        const std::string facility = gatherer.Current_Facility();
        // A facility that has no name, or a missing name table, gets an empty name cell but keeps
        // its id.
        SetCell(row, kFacility, names && names->Exists(facility) ? names->item(facility).Text() : std::string());
        SetCell(row, kFacilityId, facility);
        core::Date lastRun;
        // When no last-run record is read, every detail cell stays empty, and an empty date is
        // skipped on save.
        const bool read = lastRun_.ReadLastRunInfo(facility, cnn, &lastRun);
        SetCell(row, kLastRunDate, read ? core::Format(lastRun, kDateFormat) : "");
        SetCell(row, kAuditUser, read ? lastRun_.AUDITUSER() : "");
        SetCell(row, kWorkstation, read ? lastRun_.WorkStation() : "");
        SetCell(row, kNetuser, read ? lastRun_.NetUser() : "");
        SetCell(row, kIP, read ? lastRun_.IP() : "");
        SetCell(row, kLocalPath, read ? lastRun_.LocalPath() : "");
      }
      // Fitting to contents can narrow the date column below a full date, so the column is widened
      // again afterwards.
      fpSpread_->resizeColumnsToContents();
      WidenDateColumn();
      // The cursor starts on the first row's date cell, the only editable cell.
      if (fpSpread_->rowCount() > 0) fpSpread_->setCurrentCell(0, kLastRunDate - 1);
    }
    cnn.Close();
  } catch (const std::exception& e) {
    // Any error clears the grid, so no partial rows remain to be saved.
    fpSpread_->setRowCount(0);
    ShowBox("Unable to read last run dates from Vorn Krym\r\n" + ErrorText(e), 48);
  }
}

bool CommonLastRunViewer::SaveLastRunDates() {
  bool result = true;
  const int rows = fpSpread_->rowCount();
  // An empty grid has nothing to save and reports failure, which shows the "Unable to save" box.
  if (rows == 0) return false;
  ConnectionManager cm;
  if (!InitManager(cm)) return false;
  try {
    platform::db::Connection cnn;
    cm.ConfigCnn4QALROOT(cnn);
    cnn.Open();
    for (int row = 1; row <= rows; ++row) {
      const std::string text = Cell(row, kLastRunDate);
      const std::string facility = Cell(row, kFacilityId);
      // A cleared date cell is left out, not written as empty.
      if (text.empty()) continue;
      // The box at the end names no row: the log says which one was not saved, and why.
      const std::optional<core::Date> date = core::ParseDate(text);
      if (!date) {
        NotSaved(facility, "\"" + text + "\" is not a date");
        result = false;
      } else if (!lastRun_.SetLastRunDate(facility, *date, cnn)) {
        NotSaved(facility, "\"" + text + "\" could not be written");
        result = false;
      }
    }
    cnn.Close();
  } catch (const std::exception& e) {
    // Nothing that follows the failure was saved, so the save is not reported as a success.
    if (QALLoggerTXT* logger = Program().logger) logger->WriteLog("Unable to save last run dates: " + ErrorText(e), 0);
    result = false;
  }
  return result;
}

bool CommonLastRunViewer::ShowHelp() {
  try {
    CommonGlobals::ShowHelpTopic("12213");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
