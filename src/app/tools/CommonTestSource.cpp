/*
 * Runs a source reader by hand from a modal dialog and pages through the records it returns. An
 * input frame holds two date pickers, three id boxes and three query buttons. Each query clears
 * the display, checks its input and builds a fresh CustomSource with dates, id range, query type
 * and id list. It then reads and shows the first record. Previous and Next move the reader's
 * cursor and the position_ counter in step. boxes_ is filled in the same order that
 * ShowCurrentRecord reads it: the header fields first, then question and answer pairs.
 */
#include "app/tools/CommonTestSource.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "core/Date.h"
#include "core/Text.h"
#include "foundation/ProgramContext.h"
#include "foundation/QALmsgBoxHandler.h"
#include "import/source/CommonTypeLimsMatchRec.h"
#include "import/source/CustomSource.h"
#include "platform/qt/QtWindowFit.h"

namespace {

using Field = core::Value CommonTypeLimsMatchRec::*;

// One record box: its object name, its caption and the record member it shows, reached through the
// pointer to member.
struct RecordBox {
  const char* control;
  const char* label;
  Field field;
};

// The boxes of the record in the order they are filled; the route-point pair sits in a frame of
// its own and the questions and answers in two columns, filled pairwise.
constexpr RecordBox kHeaderBoxes[] = {
    {"txtTransId", "TransId", &CommonTypeLimsMatchRec::ID},
    {"txtRouteId", "RouteId", &CommonTypeLimsMatchRec::Route_Id},
    {"txtPointId", "PointId", &CommonTypeLimsMatchRec::Point_Id},
    {"txtExternalId", "ExternalId", &CommonTypeLimsMatchRec::external_id},
    {"txtExternalIdLogbook", "ExternalIdLogbook", &CommonTypeLimsMatchRec::external_id_logbook},
    {"txtSeqNo", "SeqNo", &CommonTypeLimsMatchRec::Seqno},
    {"txtRoutePointQuestionID", "Question ID", &CommonTypeLimsMatchRec::RoutePointQuestionID},
    {"txtRoutePointRouteID", "Route ID", &CommonTypeLimsMatchRec::RoutePointRouteID},
    {"txtTransDate", "TransDate", &CommonTypeLimsMatchRec::Trans_Date},
    {"txtTransTime", "TransTime", &CommonTypeLimsMatchRec::Trans_Time},
    {"txtPointDesc", "PointDesc", &CommonTypeLimsMatchRec::Point_Desc},
    {"txtGuard", "Guard", &CommonTypeLimsMatchRec::Guard},
    {"txtNotes", "Notes", &CommonTypeLimsMatchRec::Notes},
    {"txtInc", "Inc", &CommonTypeLimsMatchRec::Inc},
    {"txtInc1", "Inc1", &CommonTypeLimsMatchRec::Inc1},
    {"txtInc2", "Inc2", &CommonTypeLimsMatchRec::Inc2},
    {"txtInc3", "Inc3", &CommonTypeLimsMatchRec::Inc3},
    {"txtMissedPoint", "MissedPoint", &CommonTypeLimsMatchRec::Missed_Point},
};
// Indexes 6 and 7 of kHeaderBoxes, the two route-point ids, go into the route-point frame. Lower
// indexes go into the identity column and higher ones into the details column.
constexpr int kRoutePointFirst = 6;  // the two boxes of the route-point frame
// Question and answer pairs, numbered 1 to kPairs. With the 18 header boxes they make the 38 boxes
// of boxes_.
constexpr int kPairs = 10;

void ShowBox(const std::string& prompt, int style = 0) {
  if (QALmsgBoxHandler* box = Program().msgBox) box->QalMsgBox(prompt, style);
}

// Copies the picker's date and time down to the second; milliseconds are dropped.
core::Date DateOf(const QDateTime& t) {
  const QDate d = t.date();
  const QTime h = t.time();
  return core::Date::FromParts(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
}

QLineEdit* NewBox(QWidget* parent, const QString& control) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(control);
  // Record boxes only show what the reader returned, so the user cannot type into them.
  box->setReadOnly(true);
  return box;
}

QPushButton* NewButton(QWidget* parent, const QString& control, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(control);
  // Push buttons in a QDialog are auto-default unless told otherwise. Turning this off keeps a
  // focused button from becoming the default, so Enter in a box does not press it.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

CommonTestSource::CommonTestSource(QWidget* owner) : QDialog(owner) {
  setObjectName("CommonTestSource");
  setWindowTitle("Source Read Test");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // The two frames scroll when the screen is smaller than they are; Close stays in sight below.
  auto* content = new QWidget;
  content->setObjectName("SourceTestFrames");
  auto* frames = new QVBoxLayout(content);
  frames->setContentsMargins(0, 0, 0, 0);
  // Building the result frame sets Frame1_ and fills boxes_, and ClearDisplay below needs both.
  BuildInputFrame(frames);
  BuildResultFrame(frames);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("SourceTestScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  layout->addWidget(scroll, 1);

  auto* close = NewButton(this, "Command3", "Close");
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(close);
  layout->addLayout(bottom);
  // Starts with the title at record 0 of 0 and every box empty.
  ClearDisplay();

  // Opens with both frames whole where the screen has room for them, else as large as the
  // screen leaves room for, its title bar and frame included.
  const QMargins m = layout->contentsMargins();
  // Example: content wanting 900 x 600 inside 9-pixel margins gives 918 x 618. The spacing and the
  // Close row's height are added to that, plus one scrollbar's width, so a vertical scrollbar does
  // not cover the frames.
  QSize whole = content->sizeHint().grownBy(m);
  whole.rheight() += layout->spacing() + bottom->sizeHint().height();
  whole.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  resize(whole);
  platform::qt::FitOnScreen(this);
}

CommonTestSource::~CommonTestSource() = default;

void CommonTestSource::ShowModal(QWidget* owner) {
  // The window lives on this stack frame; exec blocks until it is hidden, and the window and its
  // reader are released on return.
  CommonTestSource window(owner);
  window.exec();
}

void CommonTestSource::BuildInputFrame(QVBoxLayout* frames) {
  auto* frame = new QGroupBox("Input");
  auto* grid = new QGridLayout(frame);
  const QDateTime now = QDateTime::currentDateTime();
  // Each picker is parented to the input frame and shows its date with a calendar popup.
  auto picker = [frame](const char* control, const QDateTime& value) {
    auto* edit = new QDateTimeEdit(value, frame);
    edit->setObjectName(control);
    edit->setDisplayFormat("MM/dd/yyyy HH:mm:ss");
    edit->setCalendarPopup(true);
    return edit;
  };
  // The date range defaults to today, from midnight up to the current moment.
  dateS_ = picker("dateS", QDateTime(now.date(), QTime(0, 0)));
  dateE_ = picker("dateE", now);
  txtStartTransId_ = new QLineEdit(frame);
  txtStartTransId_->setObjectName("txtStartTransId");
  txtEndTransId_ = new QLineEdit(frame);
  txtEndTransId_->setObjectName("txtEndTransId");
  txtExtIdQuery_ = new QLineEdit(frame);
  txtExtIdQuery_->setObjectName("txtExtIdQuery");

  auto* byDate = NewButton(frame, "btnQueryByDate", "Query Source by Date");
  auto* byId = NewButton(frame, "btnQueryByTransactionId", "Query Source by Transaction Id");
  auto* byExternal = NewButton(frame, "btnQueryByExternalId", "Query Source by External Id");
  // Each button clears the display and validates before running a query, so a refused input leaves
  // the frame blank.
  connect(byDate, &QPushButton::clicked, this, &CommonTestSource::QueryByDate);
  connect(byId, &QPushButton::clicked, this, &CommonTestSource::QueryByTransactionId);
  connect(byExternal, &QPushButton::clicked, this, &CommonTestSource::QueryByExternalId);

  grid->addWidget(new QLabel("Start Date", frame), 0, 0);
  grid->addWidget(dateS_, 0, 1);
  grid->addWidget(new QLabel("End Date", frame), 0, 2);
  grid->addWidget(dateE_, 0, 3);
  grid->addWidget(byDate, 0, 4);
  grid->addWidget(new QLabel("Start Transaction Id", frame), 1, 0);
  grid->addWidget(txtStartTransId_, 1, 1);
  grid->addWidget(new QLabel("End Transaction Id", frame), 1, 2);
  grid->addWidget(txtEndTransId_, 1, 3);
  grid->addWidget(byId, 1, 4);
  grid->addWidget(new QLabel("External Id", frame), 2, 0);
  grid->addWidget(txtExtIdQuery_, 2, 1);
  grid->addWidget(byExternal, 2, 4);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  frames->addWidget(frame);
}

void CommonTestSource::BuildResultFrame(QVBoxLayout* frames) {
  Frame1_ = new QGroupBox;
  Frame1_->setObjectName("Frame1");
  auto* result = new QVBoxLayout(Frame1_);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(16);  // a label stands apart from the box of the column before it
  result->addLayout(columns);

  // Four columns, read left to right, so that the whole record fits a 1024 x 768 screen: the
  // record's identity with the route-point frame, its time, notes and flags, then the questions
  // and the answers.
  auto* identity = new QFormLayout;
  auto* details = new QFormLayout;
  auto* routePoint = new QGroupBox("Tbl_Routes_Points_Questions", Frame1_);
  auto* routePointForm = new QFormLayout(routePoint);
  // Boxes are pushed in kHeaderBoxes order, which is the order ShowCurrentRecord fills them. The
  // route-point frame joins the identity column once its second box exists.
  for (int i = 0; i < static_cast<int>(std::size(kHeaderBoxes)); ++i) {
    const RecordBox& b = kHeaderBoxes[i];
    const bool inFrame = i == kRoutePointFirst || i == kRoutePointFirst + 1;
    QLineEdit* box = NewBox(inFrame ? routePoint : Frame1_, b.control);
    boxes_.push_back(box);
    if (inFrame) {
      routePointForm->addRow(b.label, box);
      if (i == kRoutePointFirst + 1) identity->addRow(routePoint);
    } else {
      (i < kRoutePointFirst ? identity : details)->addRow(b.label, box);
    }
  }
  columns->addLayout(identity, 3);
  columns->addLayout(details, 3);

  auto* questions = new QGroupBox("QuestionId1-10", Frame1_);
  auto* answers = new QGroupBox("Answer1-10", Frame1_);
  auto* questionsForm = new QFormLayout(questions);
  auto* answersForm = new QFormLayout(answers);
  // Question and answer boxes go into boxes_ interleaved, question n then answer n, matching the
  // pairwise fill in ShowCurrentRecord.
  for (int n = 1; n <= kPairs; ++n) {
    QLineEdit* q = NewBox(questions, QString("txtQuestionId%1").arg(n));
    QLineEdit* a = NewBox(answers, QString("txtAnswer%1").arg(n));
    boxes_.push_back(q);
    boxes_.push_back(a);
    questionsForm->addRow(QString::number(n), q);
    answersForm->addRow(QString::number(n), a);
  }
  columns->addWidget(questions, 2, Qt::AlignTop);
  columns->addWidget(answers, 3, Qt::AlignTop);

  auto* paging = new QHBoxLayout;
  auto* prev = NewButton(Frame1_, "btnPrevRec", "Previous Record");
  auto* next = NewButton(Frame1_, "btnNextRec", "Next Record");
  connect(prev, &QPushButton::clicked, this, &CommonTestSource::PrevRecord);
  connect(next, &QPushButton::clicked, this, &CommonTestSource::NextRecord);
  paging->addStretch(1);
  paging->addWidget(prev);
  paging->addWidget(next);
  result->addLayout(paging);
  result->addStretch(1);
  frames->addWidget(Frame1_, 1);
}

// findChild searches every descendant, so buttons inside the scrolled frames are found too; the
// result is null when no button has that name.
QPushButton* CommonTestSource::Button(const QString& controlName) const { return findChild<QPushButton*>(controlName); }

// Searches only the record boxes, so the input boxes are not found here; the result is null when
// no box matches.
QLineEdit* CommonTestSource::Box(const QString& controlName) const {
  for (QLineEdit* box : boxes_)
    if (box->objectName() == controlName) return box;
  return nullptr;
}

void CommonTestSource::QueryByDate() {
  ClearDisplay();
  const std::optional<std::int32_t> start = TransactionId(txtStartTransId_);
  // The end id is read only when the start id was accepted, so an out-of-range start shows a
  // single error box and no query runs.
  const std::optional<std::int32_t> end = start ? TransactionId(txtEndTransId_) : std::nullopt;
  if (!end) return;
  // Query type 1 with the id list "ALL"; blank id boxes count as 0.
  RunQuery(1, *start, *end, "ALL");
}

void CommonTestSource::QueryByTransactionId() {
  ClearDisplay();
  const std::optional<std::int32_t> start = TransactionId(txtStartTransId_);
  const std::optional<std::int32_t> end = start ? TransactionId(txtEndTransId_) : std::nullopt;
  if (!end) return;
  // Query type 0 with the id list "ALL"; blank id boxes count as 0.
  RunQuery(0, *start, *end, "ALL");
}

void CommonTestSource::QueryByExternalId() {
  ClearDisplay();
  const std::string typed = txtExtIdQuery_->text().toStdString();
  // Blank or all-space text is refused before the numeric check. The untrimmed text is what is
  // checked and passed on.
  if (core::Trim(typed).empty()) {
    ShowBox("Error: Enter an external Id.");
    txtExtIdQuery_->setFocus();
    return;
  }
  if (!core::IsNumericText(typed)) {
    ShowBox("Error: Enter a numeric Id.");
    txtExtIdQuery_->setFocus();
    return;
  }
  // Query type 0 with the typed text as the id list, in place of the "ALL" that the other two
  // queries pass.
  RunQuery(0, 0, 999999999, typed);
}

std::optional<std::int32_t> CommonTestSource::TransactionId(QLineEdit* box) {
  const std::optional<double> number = core::ParseNumber(box->text().toStdString());
  // Text that is not a number, including an empty box, counts as 0 rather than as an error.
  if (!number) return 0;
  // Example: "12.5" rounds to 12 and "13.5" to 14. The range test runs on the rounded value, so
  // "2147483647.4" passes as 2147483647.
  const double rounded = core::RoundHalfEven(*number);
  // A number beyond the id range would overflow the reader's id; it is refused, not wrapped.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) {
    ShowBox("Error: Enter a transaction id between -2147483648 and 2147483647.", 48);
    box->setFocus();
    return std::nullopt;
  }
  return static_cast<std::int32_t>(rounded);
}

void CommonTestSource::RunQuery(std::int16_t queryType, std::int32_t startTransId, std::int32_t endTransId,
                                const std::string& ids) {
  // The previous reader is destroyed before the new one is made, so only one exists at a time.
  source_.reset();
  source_ = std::make_unique<CustomSource>();
  source_->PrepareForNextFacility();
  source_->startdate(DateOf(dateS_->dateTime()));
  source_->enddate(DateOf(dateE_->dateTime()));
  source_->StartTransId(startTransId);
  source_->EndTransId(endTransId);
  source_->QueryType(queryType);
  source_->CurrentVarId(ids);
  // position_ counts from 1 in step with the reader's cursor, which is taken to start on the first
  // record.
  position_ = 1;
  // failed starts true, so the result frame is shown only when the reader reports success.
  bool failed = true;
  source_->ReadLIMSdata(failed);
  if (failed) {
    ShowBox("Execution error occured", 48);
    Frame1_->hide();
  } else {
    Frame1_->show();
  }
  // Runs on failure too. It does nothing when the reader holds no record, which leaves the display
  // cleared.
  ShowCurrentRecord();
}

void CommonTestSource::ShowCurrentRecord() {
  // With no reader, no records, the cursor past the end, or no record object, the display is left
  // as it stands.
  if (!source_ || source_->RecordCount() < 1 || source_->EOF_LimsRec()) return;
  const std::shared_ptr<CommonTypeLimsMatchRec> record = source_->Get_LimsRec();
  if (!record) return;
  // Example: the third of ten records titles the frame "Showing Record 3 out of 10".
  Frame1_->setTitle(QString("Showing Record %1 out of %2").arg(position_).arg(source_->RecordCount()));
  std::size_t i = 0;
  // The running index i walks boxes_ in build order: the 18 header fields, then question n and
  // answer n in turn.
  for (const RecordBox& b : kHeaderBoxes) ShowField(boxes_[i++], (*record).*(b.field));
  for (int n = 1; n <= kPairs; ++n) {
    ShowField(boxes_[i++], record->QuestionId(n));
    ShowField(boxes_[i++], record->Answer(n));
  }
}

void CommonTestSource::ShowField(QLineEdit* box, const core::Value& value) {
  // A null value shows the word NULL in a disabled box, so it can be told apart from empty text.
  if (value.IsNull()) {
    box->setText("NULL");
    box->setEnabled(false);
  } else {
    box->setText(QString::fromStdString(value.Text()));
    box->setEnabled(true);
  }
}

void CommonTestSource::ClearDisplay() {
  Frame1_->setTitle("Showing Record 0 out of 0");
  for (QLineEdit* box : boxes_) box->clear();
}

void CommonTestSource::PrevRecord() {
  // At the first record the window beeps and does not move; otherwise the cursor and position_
  // step back together.
  if (!source_ || source_->BOF_LimsRec()) {
    Beep();
  } else {
    source_->MovePrev_LimsRec();
    --position_;
  }
  // The current record is shown again either way, which refreshes the title and boxes.
  ShowCurrentRecord();
}

void CommonTestSource::NextRecord() {
  // Paging forward stops on position_, not on the reader's end flag. Example: with 3 records at
  // position 3 it beeps and stays.
  if (!source_ || source_->RecordCount() < 1 || position_ >= source_->RecordCount()) {
    Beep();
  } else {
    source_->MoveNext_LimsRec();
    ++position_;
  }
  ShowCurrentRecord();
}

void CommonTestSource::Beep() {
  // The count is what BeepCount reports.
  ++beeps_;
  QApplication::beep();
}
