/*
 * Builds the modal About dialog: a picture, a read-only grid of identity values, credit and link
 * labels, and an Exit button. ShowModal makes the dialog on the stack and runs it. The constructor
 * creates the widgets and layout, then Load fills them from the icon binding and the program
 * identity before the window is sized and fitted on screen. SetCell and Cell take 1-based rows and
 * columns and subtract one for the grid's 0-based indices. Each link label keeps its target in a
 * "caption" property, which OpenCaption hands to the shell opener; Exit only hides the dialog,
 * which ends exec.
 */
#include "app/tools/CommonHelpAbout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/widgets/IconBinding.h"
#include "foundation/ProgramContext.h"
#include "platform/ui/ShellOpener.h"
#include "platform/qt/QtWindowFit.h"

namespace {

// The grid keeps the identity values in column 4, rows 4 to 7, with a caption beside each;
// the rows and columns before them are not shown.
constexpr int kRows = 7;
// The column count equals the value column because positions are 1-based: value column 4 is grid
// index 3.
constexpr int kColumns = 4;
constexpr int kFirstShownRow = 4;
constexpr int kCaptionColumn = 3;
constexpr int kValueColumn = 4;

// The images of every window are the Oxygen icon set, which Debian's oxygen-icon-theme installs.
constexpr const char* kIconCredit =
    "Toolbar and button images: the Oxygen icon set by the KDE community, licensed under the GNU Lesser General "
    "Public License, version 3 or later.";
constexpr const char* kIconSetAddress = "https://invent.kde.org/frameworks/oxygen-icons5";

// The caption is HTML-escaped so markup characters show literally. The href is only "#" so that
// clicking raises linkActivated; the target is read from the "caption" property instead.
QLabel* LinkLabel(QWidget* parent, const char* control, const QString& caption) {
  auto* label = new QLabel(parent);
  label->setObjectName(control);
  label->setTextFormat(Qt::RichText);
  label->setText("<a href=\"#\">" + caption.toHtmlEscaped() + "</a>");
  label->setProperty("caption", caption);
  label->setCursor(Qt::PointingHandCursor);
  label->setWordWrap(true);
  return label;
}

}  // namespace

CommonHelpAbout::CommonHelpAbout(const IconBinding* icons, QWidget* owner) : QDialog(owner) {
  setObjectName("CommonHelpAbout");
  setWindowTitle("About ...");
  setModal(true);

  Picture1_ = new QLabel(this);
  Picture1_->setObjectName("Picture1");
  Picture1_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  // Seven rows by four columns, enough for 1-based row 7 and column 4 after SetCell subtracts one.
  mySpread_ = new QTableWidget(kRows, kColumns, this);
  mySpread_->setObjectName("mySpread");
  mySpread_->horizontalHeader()->hide();
  mySpread_->verticalHeader()->hide();
  mySpread_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mySpread_->setSelectionMode(QAbstractItemView::NoSelection);
  mySpread_->setFocusPolicy(Qt::NoFocus);
  mySpread_->setShowGrid(false);
  mySpread_->setWordWrap(false);
  mySpread_->setFrameShape(QFrame::NoFrame);
  // Both loops count from 1 and hide index count minus one. Rows 1 to 3 (indices 0 to 2) and
  // columns 1 and 2 (indices 0 and 1) are hidden, leaving rows 4 to 7 and the caption and value
  // columns.
  for (int row = 1; row < kFirstShownRow; ++row) mySpread_->setRowHidden(row - 1, true);
  for (int column = 1; column < kCaptionColumn; ++column) mySpread_->setColumnHidden(column - 1, true);
  // The last visible column holds the values, so it takes up the remaining width.
  mySpread_->horizontalHeader()->setStretchLastSection(true);
  mySpread_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  mySpread_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mySpread_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  lblCopyright_ = new QLabel(this);
  lblCopyright_->setObjectName("lblCopyright");
  lblCopyright_->setWordWrap(true);
  Label1_ = new QLabel(kIconCredit, this);
  Label1_->setObjectName("Label1");
  Label1_->setWordWrap(true);
  Label2_ = LinkLabel(this, "Label2", kIconSetAddress);
  // The program has no maker's web site to point at: the label stays empty and out of the way.
  lblMeetOnline_ = LinkLabel(this, "lblMeetOnline", QString());
  lblPatents_ = new QLabel(this);
  lblPatents_->setObjectName("lblPatents");
  btnExit_ = new QPushButton("Exit", this);
  btnExit_->setObjectName("btnExit");
  connect(btnExit_, &QPushButton::clicked, this, &QDialog::hide);
  // linkActivated passes "#", which the handlers ignore.
  connect(Label2_, &QLabel::linkActivated, this, &CommonHelpAbout::Label2_Click);
  connect(lblMeetOnline_, &QLabel::linkActivated, this, &CommonHelpAbout::lblMeetOnline_Click);

  auto* top = new QHBoxLayout;
  top->addWidget(Picture1_);
  top->addWidget(mySpread_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(lblCopyright_);
  layout->addWidget(Label1_);
  layout->addWidget(Label2_);
  layout->addWidget(lblMeetOnline_);
  layout->addWidget(lblPatents_);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btnExit_);
  layout->addLayout(bottom);

  Load(icons);
  // The width is at least 560 pixels; the height follows the layout's size hint.
  resize(std::max(560, sizeHint().width()), sizeHint().height());
  platform::qt::FitOnScreen(this);
}

void CommonHelpAbout::ShowModal(const IconBinding* icons, QWidget* owner) {
  CommonHelpAbout about(icons, owner);
  about.exec();
}

void CommonHelpAbout::Load(const IconBinding* icons) {
  // Without a binding, the Exit button has no image and the picture stays empty.
  if (icons) {
    icons->initButton(btnExit_, "EXIT");
    // The program's picture is its window image.
    icons->InitForm(this, "vkrym");
    // The picture is taken from the window icon, so this must come after InitForm.
    Picture1_->setPixmap(windowIcon().pixmap(32, 32));
  }
  const platform::os::AppIdentity& app = Program().app;
  // Cells are filled in any order because the row argument places them. For example, Major 2,
  // Minor 1 and Revision 7 give "2.1.7".
  SetCell(5, kCaptionColumn, "Version");
  SetCell(5, kValueColumn,
          std::to_string(app.Major) + "." + std::to_string(app.Minor) + "." + std::to_string(app.Revision));
  SetCell(4, kCaptionColumn, "Description");
  SetCell(4, kValueColumn, app.Comments);
  SetCell(6, kCaptionColumn, "Build");
  SetCell(6, kValueColumn, app.FileDescription + " (Application)  " + "7" + " (Type) " + "149" + " (Platform)");
  SetCell(7, kCaptionColumn, "Product");
  SetCell(7, kValueColumn, app.ProductName);
  // Sizing runs after every cell is filled so the widths fit the longest text.
  mySpread_->resizeColumnsToContents();
  mySpread_->resizeRowsToContents();
  // The executable carries no legal notice and the program no patent notices, so both labels
  // stay empty and out of the way.
  lblCopyright_->setVisible(!lblCopyright_->text().isEmpty());
  lblPatents_->setVisible(!lblPatents_->text().isEmpty());
  // This label is tested by its caption and not its text, because its text always holds the anchor
  // markup, even when the caption is empty.
  lblMeetOnline_->setVisible(!lblMeetOnline_->property("caption").toString().isEmpty());
}

void CommonHelpAbout::SetCell(int row, int column, const std::string& text) {
  // The grid takes ownership of the new item.
  mySpread_->setItem(row - 1, column - 1, new QTableWidgetItem(QString::fromStdString(text)));
}

std::string CommonHelpAbout::Cell(int row, int column) const {
  const QTableWidgetItem* item = mySpread_->item(row - 1, column - 1);
  // A cell that was never set yields an empty string.
  return item ? item->text().toStdString() : std::string();
}

void CommonHelpAbout::Label2_Click() { OpenCaption(Label2_); }
void CommonHelpAbout::lblMeetOnline_Click() { OpenCaption(lblMeetOnline_); }

void CommonHelpAbout::OpenCaption(const QLabel* label) {
  platform::ui::ShellOpener* shell = Program().ui.shell;
  const std::string caption = label->property("caption").toString().toStdString();
  // With no shell opener or an empty caption, nothing is opened.
  if (!shell || caption.empty()) return;
  try {
    shell->OpenUrl(caption, {});  // whether a browser showed it is not looked at
  } catch (...) {
    // A desktop without a browser opens nothing; the window carries on.
  }
}
