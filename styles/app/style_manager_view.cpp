/*
 * Joins a style list, a tab bar and a summary list into one widget. ShowPair works out the legs,
 * rebuilds the tabs and refills the list; a selection or tab change then rebuilds the summary from
 * the selected style and current_leg_, and tells the listener. The tab handler and ShowSummary
 * both rely on legs_ and current_leg_, so these are set before any child changes. Styles are read
 * through the list's pointers into the model, never copied here.
 */
#include "styles/app/style_manager_view.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>

#include "framework/styles/style_name_converter.h"
#include "framework/texts/ui_language_names.h"
#include "platform/text/utf.h"
#include "styles/app/qt_text.h"
#include "styles/app/style_list.h"
#include "styles/app/style_model.h"
#include "styles/app/style_summary.h"

namespace pellam::styles {
namespace {

constexpr int kMaxListWidth = 200;

// The summary's row images: a coloured mark per section kind, none for items.
QIcon SummaryIcon(int image) {
  // Indexed by the image number, 0 to 8; entries 0 and 7 are transparent and so show no mark.
  static const QColor colours[] = {
      Qt::transparent,          QColor(0x2E, 0x7D, 0x32), QColor(0x15, 0x65, 0xC0),
      QColor(0x6A, 0x1B, 0x9A), QColor(0xEF, 0x6C, 0x00), QColor(0x9E, 0x9E, 0x9E),
      QColor(0x90, 0xA4, 0xAE), Qt::transparent,          QColor(0xBC, 0xAA, 0xA4)};
  QPixmap pixmap(24, 16);
  pixmap.fill(Qt::transparent);
  // A number outside the table leaves the pixmap transparent but full-sized, so the row's text
  // still lines up with the others.
  if (image > 0 && image < static_cast<int>(std::size(colours))) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colours[image]);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 2, 14, 12), 3, 3);
  }
  return QIcon(pixmap);
}

}  // namespace

StyleManagerView::StyleManagerView(QWidget* parent, RegistryInterface* settings, int ui_index)
    : QWidget(parent), ui_index_(ui_index) {
  list_ = new StyleList(this, settings, ui_index);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("legTabs"));
  summary_ = new QListWidget(this);
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setSelectionMode(QAbstractItemView::SingleSelection);
  summary_->setIconSize(QSize(24, 16));
  setFocusProxy(list_);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { HandleSelection(); });
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    // The tab bar reports -1 when its last tab goes, which must not index legs_.
    if (index < 0 || index >= static_cast<int>(legs_.size())) return;
    current_leg_ = legs_[index];
    ShowSummary(list_->SelectedStyle());
    if (on_selection_) on_selection_();
  });
}

std::vector<std::string> StyleManagerView::LegsOf(std::string_view pair,
                                                  const std::vector<std::string>& direct_pairs) {
  // The pair must match an entry byte for byte; any other spelling is treated as composite and
  // gets two legs.
  if (std::find(direct_pairs.begin(), direct_pairs.end(), pair) != direct_pairs.end()) {
    return {std::string(pair)};
  }
  return {framework::StyleNameConverter::FirstLegOf(pair),
          framework::StyleNameConverter::SecondLegOf(pair)};
}

void StyleManagerView::ShowPair(std::string_view pair, const EnginePrefsMap& styles,
                                const std::vector<std::string>& direct_pairs) {
  legs_ = LegsOf(pair, direct_pairs);
  current_leg_ = legs_.front();
  {
    // Removing and adding tabs changes the current index. Unblocked, the handler would build a
    // summary from the list's former rows, before SetStyles has replaced them.
    const QSignalBlocker quiet(tabs_);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    // Tabs are added in the order of legs_, so a tab's index is also its leg's index.
    for (const std::string& leg : legs_) {
      tabs_->addTab(Q(framework::DirectionDisplayName(ToUtf16(leg))));
    }
    tabs_->setCurrentIndex(0);
  }
  summary_->clear();
  list_->SetStyles(pair, styles);
  Layout();
}

void StyleManagerView::SelectStyle(int command_code, std::string_view id) {
  pending_code_ = command_code;
  pending_id_ = std::string(id);
  // The shot reads the members, not its own copy: of two requests made before the event loop runs,
  // both shots select the later identifier.
  QTimer::singleShot(0, this, [this] {
    if (list_->SelectStyle(pending_id_)) {
      // Selecting a row that is already selected signals no change, so the summary is built here
      // as well.
      ShowSummary(list_->SelectedStyle());
      pending_code_ = 0;
    }
  });
}

void StyleManagerView::RefreshSummary() {
  ShowSummary(list_->SelectedStyle());
}

std::string StyleManagerView::SelectedStyle() const {
  const PreferencesData* style = list_->SelectedStyle();
  return style ? style->id() : std::string(kNoSelection);
}

void StyleManagerView::HandleSelection() {
  // With nothing selected the summary keeps its rows, but the listener is still called.
  if (const PreferencesData* style = list_->SelectedStyle()) ShowSummary(style);
  if (on_selection_) on_selection_();
}

void StyleManagerView::ShowSummary(const PreferencesData* style) {
  summary_->clear();
  if (!style) return;
  ++summary_builds_;
  const ComPtr<IDispatch> prefs = LegPreferences(style->preferences(), current_leg_);
  for (const SummaryRow& row :
       SummaryRows(BuildStyleSummary(current_leg_, prefs.Get(), ui_index_))) {
    // Passing summary_ as parent appends the item and gives the list its ownership.
    auto* item = new QListWidgetItem(SummaryIcon(row.image), Q(row.text), summary_);
    item->setData(Qt::UserRole, row.image);
  }
}

void StyleManagerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void StyleManagerView::Layout() {
  const int w = width();
  const int h = height();
  // A width of 300 gives the list 150 pixels; 900 gives 200 and leaves 700 to the summary.
  const int l = std::min(w / 2, kMaxListWidth);
  list_->setGeometry(0, 0, l, h);
  // Before the first ShowPair legs_ is empty, which lays out like a single leg, without tabs.
  if (legs_.size() >= 2) {
    tabs_->show();
    const int tab_height = tabs_->sizeHint().height();
    tabs_->setGeometry(l, 0, w - l, tab_height);
    summary_->setGeometry(l, tab_height, w - l, h - tab_height);
  } else {
    tabs_->hide();
    summary_->setGeometry(l, 0, w - l, h);
  }
}

}  // namespace pellam::styles
