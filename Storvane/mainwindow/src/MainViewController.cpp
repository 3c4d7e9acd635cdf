#include "StorvaneMainWindow/MainViewController.h"

#include <array>
#include <utility>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "StoreLog.h"
#include "StorvaneCore/LaunchMonitor.h"
#include "StorvaneMainWindow/FirstDrawProbe.h"
#include "qan/ui/colors.h"
#include "qan/ui/fonts.h"

namespace {

constexpr const char* kTag = "MainViewController";
constexpr int kNavigationWidth = 200;
constexpr int kNavigationButtonHeight = 40;
constexpr double kTitleSize = 24;
constexpr double kNavigationTextSize = 14;
constexpr double kDetailTextSize = 13;

constexpr std::array<std::pair<const char*, const char*>, 12> kPageTitles = {{
    {"discovery", "发现"},
    {"rank", "排行榜"},
    {"app", "应用"},
    {"game", "游戏"},
    {"mine", "我的"},
    {"nvAppletCenter", "小游戏"},
    {"detail", "应用详情"},
    {"activity", "活动"},
    {"placeholder", "敬请期待"},
    {"searchResult", "搜索结果"},
    {"about", "关于"},
    {"rankDetail", "榜单详情"},
}};
// The pages the navigation column offers; the others are reached through routes.
constexpr std::array<const char*, 5> kNavigationPages = {"discovery", "rank", "app", "game",
                                                         "mine"};

QColor backgroundColor() { return qan::ui::hexColor(0x1B1C1F); }
QColor navigationColor() { return qan::ui::hexColor(0x232428); }
QColor primaryText() { return qan::ui::white(1.0, 0.9); }
QColor secondaryText() { return qan::ui::white(1.0, 0.5); }

QString extrasText(const nlohmann::json& extras) {
    QStringList lines;
    for (const auto& [key, value] : extras.items()) {
        const std::string text =
            value.is_string()
                ? value.get<std::string>()
                : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        lines << QString::fromStdString(key + ": " + text);
    }
    return lines.join('\n');
}

// The placeholder of one page: its title and the parameters it was opened with.
class PlaceholderPage : public QWidget {
  public:
    explicit PlaceholderPage(const std::string& identifier) {
        setObjectName(QString::fromStdString("page:" + identifier));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(40, 32, 40, 32);
        layout->setSpacing(12);
        auto* title = new QLabel(MainViewController::pageTitle(identifier), this);
        title->setObjectName(QStringLiteral("pageTitle"));
        title->setFont(qan::ui::systemFont(kTitleSize, qan::ui::weight::Semibold));
        title->setStyleSheet(QStringLiteral("color: %1").arg(primaryText().name(QColor::HexArgb)));
        details_ = new QLabel(this);
        details_->setObjectName(QStringLiteral("pageDetails"));
        details_->setFont(qan::ui::systemFont(kDetailTextSize));
        details_->setStyleSheet(
            QStringLiteral("color: %1").arg(secondaryText().name(QColor::HexArgb)));
        details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(title);
        layout->addWidget(details_);
        layout->addStretch();
    }
    void show(const nlohmann::json& extras) { details_->setText(extrasText(extras)); }

  private:
    QLabel* details_;
};

// The content view: paints the window background and marks the first draws of the launch.
class MainContentView : public QWidget {
  public:
    explicit MainContentView(MainViewController* controller) : controller_(controller) {
        setObjectName(QStringLiteral("MainContentView"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(makeNavigation());
        pages_ = new QStackedWidget(this);
        pages_->setObjectName(QStringLiteral("pages"));
        layout->addWidget(pages_, 1);
    }

    void show(const QANMainNavigationItem& item) {
        auto* page = pages_->findChild<PlaceholderPage*>(
            QString::fromStdString("page:" + item.identifier), Qt::FindDirectChildrenOnly);
        if (!page) {
            page = new PlaceholderPage(item.identifier);
            pages_->addWidget(page);
        }
        page->show(item.extras);
        pages_->setCurrentWidget(page);
        if (QAbstractButton* button = buttons_->button(navigationIndex(item.identifier))) {
            button->setChecked(true);
        } else if (QAbstractButton* checked = buttons_->checkedButton()) {
            // A page outside the navigation: no entry stays marked.
            buttons_->setExclusive(false);
            checked->setChecked(false);
            buttons_->setExclusive(true);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        LaunchMonitor::sharedMonitor().markStage(LaunchMonitor::kMainWindowWillDraw);
        noteFirstDrawForBenchmark();
        QPainter(this).fillRect(rect(), backgroundColor());
    }

  private:
    static int navigationIndex(const std::string& identifier) {
        for (size_t i = 0; i < kNavigationPages.size(); ++i) {
            if (identifier == kNavigationPages[i]) return static_cast<int>(i);
        }
        return -1;
    }

    QWidget* makeNavigation() {
        auto* column = new QWidget(this);
        column->setObjectName(QStringLiteral("navigation"));
        column->setFixedWidth(kNavigationWidth);
        column->setAutoFillBackground(true);
        QPalette palette = column->palette();
        palette.setColor(QPalette::Window, navigationColor());
        column->setPalette(palette);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(12, 48, 12, 12);
        layout->setSpacing(4);
        buttons_ = new QButtonGroup(column);
        buttons_->setExclusive(true);
        for (size_t i = 0; i < kNavigationPages.size(); ++i) {
            const std::string identifier = kNavigationPages[i];
            auto* button = new QPushButton(MainViewController::pageTitle(identifier), column);
            button->setObjectName(QString::fromStdString("nav:" + identifier));
            button->setCheckable(true);
            button->setFlat(true);
            button->setFixedHeight(kNavigationButtonHeight);
            button->setFont(qan::ui::systemFont(kNavigationTextSize, qan::ui::weight::Medium));
            button->setStyleSheet(QStringLiteral(
                "QPushButton { color: rgba(255,255,255,150); text-align: left; padding-left: 16px;"
                " border: none; border-radius: 8px; }"
                "QPushButton:checked { color: white; background: rgba(255,255,255,28); }"));
            buttons_->addButton(button, static_cast<int>(i));
            QObject::connect(button, &QPushButton::clicked, controller_, [this, identifier] {
                if (auto item =
                        QANMainNavigationItem::itemForMainNavigationIdentifier(identifier, {}))
                    controller_->loadNavigationItem(*item, true);
            });
            layout->addWidget(button);
        }
        layout->addStretch();
        return column;
    }

    MainViewController* controller_;
    QStackedWidget* pages_ = nullptr;
    QButtonGroup* buttons_ = nullptr;
};

}  // namespace

MainViewController::MainViewController(QObject* parent) : QANBaseViewController(parent) {}

QString MainViewController::pageTitle(const std::string& identifier) {
    for (const auto& [name, title] : kPageTitles) {
        if (identifier == name) return QString::fromUtf8(title);
    }
    return QString::fromStdString(identifier);
}

void MainViewController::loadView() {
    auto* content = new MainContentView(this);
    setView(content);
    if (auto item = QANMainNavigationItem::itemForMainNavigationIdentifier(kFirstPage, {})) {
        content->show(*item);
        current_ = item;
    }
}

void MainViewController::loadNavigationItem(const QANMainNavigationItem& item, bool /*animated*/) {
    auto* content = static_cast<MainContentView*>(view());
    STORE_LOG_INFO(kTag, "loadNavigationItem %@", item.identifier.c_str());
    content->show(item);
    current_ = item;
    emit navigationItemLoaded(QString::fromStdString(item.identifier));
}
