#include "KestromWindows/QANEnvironmentCheckWindowController.h"

#include <cstdio>

#include <QHeaderView>
#include <QPalette>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "EnvironmentCellDelegate.h"
#include "EnvironmentCheckWindow.h"
#include "EnvironmentItemsModel.h"
#include "EnvironmentRows.h"
#include "WidgetLifetime.h"
#include "qan/ui/appearance.h"
#include "qan/ui/colors.h"

using kestrom::windows::EnvironmentItem;

namespace {

constexpr int kTitleColumnWidth = 160;

}  // namespace

QANEnvironmentCheckWindowController::QANEnvironmentCheckWindowController(const SystemInfo& info)
    : info_(info) {
    setupWindow();
    loadEnvironmentData();
    setupUI();
    startTimer();
}

QANEnvironmentCheckWindowController::~QANEnvironmentCheckWindowController() {
    if (timer_) timer_->stop();
    kestrom::windows::deleteWidgetWhileAppLives(window_);
}

QWidget* QANEnvironmentCheckWindowController::window() const { return window_; }

bool QANEnvironmentCheckWindowController::isRefreshing() const {
    return timer_ && timer_->isActive();
}

void QANEnvironmentCheckWindowController::setupWindow() {
    window_ = new kestrom::windows::EnvironmentCheckWindow([this] { windowWillClose(); });
    window_->setWindowTitle(QStringLiteral("环境检测"));
    window_->resize(kWindowWidth, kWindowHeight);
}

void QANEnvironmentCheckWindowController::setupUI() {
    model_ = new kestrom::windows::EnvironmentItemsModel(items_, this);
    table_ = new QTableView(window_);
    table_->setModel(model_);
    table_->setItemDelegate(new kestrom::windows::EnvironmentCellDelegate(table_));
    table_->horizontalHeader()->hide();
    table_->horizontalHeader()->setSectionsMovable(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(kestrom::windows::EnvironmentItemsModel::TitleColumn, kTitleColumnWidth);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setMinimumSectionSize(kRowHeight);
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    applyAppearance();
    connect(&qan::ui::AppearanceNotifier::instance(),
            &qan::ui::AppearanceNotifier::appearanceChanged, this, [this] { applyAppearance(); });
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
}

void QANEnvironmentCheckWindowController::applyAppearance() {
    using qan::ui::SystemColor;
    QPalette palette = window_->palette();
    const QColor background = qan::ui::systemColor(SystemColor::WindowBackground);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::WindowText, qan::ui::systemColor(SystemColor::Label));
    palette.setColor(QPalette::Text, qan::ui::systemColor(SystemColor::Label));
    window_->setPalette(palette);
    table_->setPalette(palette);
    table_->viewport()->update();
}

void QANEnvironmentCheckWindowController::startTimer() {
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { updateDynamicData(); });
    timer_->start();
}

void QANEnvironmentCheckWindowController::addEnvironmentItem(const std::string& title,
                                                             const std::string& value) {
    items_.push_back({title, value});
}

void QANEnvironmentCheckWindowController::loadEnvironmentData() {
    items_.clear();
    auto items = kestrom::windows::environmentItems(info_);
    std::fputs("环境监测添加数组\n", stderr);
    for (const auto& item : items) addEnvironmentItem(item.title, item.value);
    std::fprintf(stderr, "数据加载完成，共 %lu 条记录\n",
                 static_cast<unsigned long>(items_.size()));
}

void QANEnvironmentCheckWindowController::updateDynamicData() {
    loadEnvironmentData();
    if (!model_) return;
    if (model_->rowCount() != static_cast<int>(items_.size())) {
        model_->reload();
        return;
    }
    std::vector<int> rows;
    for (size_t row = 0; row < items_.size(); ++row) {
        if (kestrom::windows::isDynamicItem(items_[row].title))
            rows.push_back(static_cast<int>(row));
    }
    model_->refreshRows(rows);
}

void QANEnvironmentCheckWindowController::windowWillClose() {
    if (!timer_) return;
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
}
