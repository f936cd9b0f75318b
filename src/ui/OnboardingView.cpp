// The three pages are built once and switched in a stacked widget; the access page holds both
// of its states (granted / instructions) and shows one. Everything on the main thread.
#include "ui/OnboardingView.h"

#include "app/AppState.h"
#include "app/Localize.h"
#include "app/Onboarding.h"
#include "app/OpenMain.h"
#include "app/SystemIntegration.h"
#include "ui/Brand.h"
#include "ui/BrandMark.h"
#include "ui/Button.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// One step capsule: 4 px high, filled with the accent or the secondary colour at 0.25.
class Capsule : public QWidget {
public:
    // Fixed height with expanding width, so the three capsules share the row's width equally.
    Capsule() {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Called from OnboardingView::refresh(); update() only schedules the repaint, so setting
    // several capsules in a row costs no immediate painting.
    void setFilled(bool filled) {
        filled_ = filled;
        update();
    }
    bool filled() const { return filled_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved on each paint from the current palette, so a light or dark switch
        // needs no extra handling for the unfilled state.
        QColor c = filled_ ? Brand::accent() : Style::level(palette(), Style::Level::secondary);
        // The factor multiplies the alpha the secondary colour already has: a level with alpha 0.6
        // would be drawn at 0.15, not at 0.25.
        if (!filled_)
            c.setAlphaF(c.alphaF() * 0.25f);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // A radius of 2 is half the fixed height of 4, which makes the ends full half circles.
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    bool filled_ = false;
};

// Returned without a parent: the layout the caller adds it to gives it one. Wrapping is on because
// these sentences are longer than the 504 px left between the view's margins (560 - 2 × 28).
TextLabel* secondaryText(const QString& s, Style::TextStyle style) {
    auto* label = new TextLabel(s, style);
    label->setLevel(Style::Level::secondary);
    label->setWrap(true);
    return label;
}

// Returns a bare widget and hands its layout out through `out`, so the caller can fill the column
// and still place or hide it as one unit. The widget has no parent until the caller adds it to a
// layout.
QWidget* column(int spacing, QVBoxLayout** out) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    *out = v;
    return w;
}

// A feature row of the first page: symbol in a 26 px column, then title and text.
QWidget* featureRow(const char* symbol, Style::SystemColor tint, const QString& title, const QString& text) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* icon = new SymbolView(symbol, Style::pixelSize(Style::TextStyle::title3) + 3);
    icon->setColor(Style::color(tint, false));
    // Symbols differ in width; the fixed column makes the titles of all rows start at the same x.
    icon->setFixedWidth(26);
    icon->setObjectName(QString::fromLatin1(symbol));
    h->addWidget(icon, 0, Qt::AlignTop);
    QVBoxLayout* v = nullptr;
    QWidget* texts = column(2, &v);
    auto* t = new TextLabel(title, Style::TextStyle::callout);
    t->setTextStyle(Style::TextStyle::callout, Style::Weight::bold);
    v->addWidget(t);
    v->addWidget(secondaryText(text, Style::TextStyle::caption));
    // The texts take the remaining width, which gives the wrapping label a width to break its
    // lines at.
    h->addWidget(texts, 1);
    return row;
}

}  // namespace

// Builds the widgets in the order refresh() needs them: services and access state first, then
// capsules, pages and footer, and refresh() at the very end. `step` lets the view open on a later
// page; it goes through the same refresh() as a click does.
OnboardingView::OnboardingView(AppState& state, std::function<void()> finish, int step, Services services,
                               QWidget* parent)
    : QWidget(parent), state_(state), finish_(std::move(finish)), services_(std::move(services)), step_(step) {
    // Empty services are replaced by the real ones here, so poll() and the access page's buttons
    // call them without checking. `finish` gets no such default, which is why begin() tests it.
    if (!services_.hasAccess)
        services_.hasAccess = [] { return SystemIntegration::hasFullDiskAccess(); };
    if (!services_.openAccessSettings)
        services_.openAccessSettings = [] { SystemIntegration::openFullDiskAccessSettings(); };
    if (!services_.relaunch)
        services_.relaunch = [] { Onboarding::relaunch(); };
    // The starting value poll() compares against; it must be read after the defaults above are
    // filled in, since calling an empty std::function throws.
    access_ = services_.hasAccess();

    setObjectName(QStringLiteral("OnboardingView"));
    setFixedSize(width, height);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 28, 28, 28);
    root->setSpacing(18);

    // Header
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // Without a logo the header holds only the title box, which then starts at the left margin.
    if (Brand::logo()) {
        auto* logo = new BrandMark(false, 48);
        logo->setObjectName(QStringLiteral("logo"));
        header->addWidget(logo, 0, Qt::AlignVCenter);
    }
    QVBoxLayout* titles = nullptr;
    QWidget* titleBox = column(2, &titles);
    auto* name = new TextLabel(L("Quillon"), Style::TextStyle::title2);
    name->setTextStyle(Style::TextStyle::title2, Style::Weight::bold);
    titles->addWidget(name);
    titles->addWidget(secondaryText(L("Diskini neyin doldurduğunu bulur, sadece güvenli olanı siler."),
                                    Style::TextStyle::callout));
    header->addWidget(titleBox, 1, Qt::AlignVCenter);
    root->addLayout(header);

    // Step capsules
    auto* steps = new QHBoxLayout;
    steps->setSpacing(6);
    for (int i = 0; i < 3; ++i) {
        auto* c = new Capsule;
        c->setObjectName(QStringLiteral("capsule%1").arg(i));
        steps->addWidget(c, 1);
        // The position in capsules_ is the index handed to Onboarding::capsuleFilled(). The vector
        // holds plain QWidget pointers because Capsule is local to this file, and refresh() casts
        // them back, so nothing but a Capsule may be added.
        capsules_.push_back(c);
    }
    root->addLayout(steps);

    // Pages
    pages_ = new QStackedWidget;
    // The order is fixed: refresh() selects the pages by index, 0 for the introduction, 1 for
    // access and 2 for the start.
    pages_->addWidget(intro());
    pages_->addWidget(accessPage());
    pages_->addWidget(startPage());
    root->addWidget(pages_, 1);

    // Footer
    auto* footer = new QHBoxLayout;
    back_ = new Button(L("Geri"), Button::Kind::bordered);
    back_->setObjectName(QStringLiteral("back"));
    // With autoDefault off, a focused QPushButton does not take Return as a click, so the key
    // travels up to keyPressEvent(), where it means "forward" whichever button has the focus.
    back_->setAutoDefault(false);
    // Created without text because its label depends on both the step and the access state;
    // refresh() sets it.
    forward_ = new Button(QString(), Button::Kind::prominent);
    forward_->setObjectName(QStringLiteral("forward"));
    forward_->setTint(Brand::accent());
    forward_->setAutoDefault(false);
    footer->addWidget(back_);
    footer->addStretch(1);
    footer->addWidget(forward_);
    root->addLayout(footer);
    // The new step is not range-checked here; the limit is that refresh() shows this button only
    // where Onboarding::showsBack() allows it.
    connect(back_, &QPushButton::clicked, this, [this] { setStep(step_ - 1); });
    connect(forward_, &QPushButton::clicked, this, &OnboardingView::forward);
    // Only the interval and the slot are set up; refresh() decides when the timer runs. A grant
    // made elsewhere shows up after at most about 1.5 s.
    poll_.setInterval(1500);
    connect(&poll_, &QTimer::timeout, this, &OnboardingView::poll);
    // Must come last: it touches the pages, both access states and the footer buttons. They also
    // need their parents by now, because showing a widget without one would open it as a window of
    // its own.
    refresh();
}

QWidget* OnboardingView::intro() {
    QVBoxLayout* v = nullptr;
    QWidget* page = column(14, &v);
    v->addWidget(featureRow("chart.bar.doc.horizontal", Style::SystemColor::blue, L("Disk haritası"),
                            L("Yerin nereye gittiğini kutu kutu gösterir; son 24 saatte neyin büyüdüğünü söyler.")));
    v->addWidget(featureRow("sparkles", Style::SystemColor::green, L("15 akıllı kategori"),
                            L("Video projelerinin ara dosyaları, silinmiş uygulama artıkları, AI modelleri, eski "
                              "node_modules, Docker, önbellekler…")));
    v->addWidget(featureRow("checkmark.shield", Style::SystemColor::orange, L("Önce güvenlik"),
                            L("Git depoları ve projelerinde kullanılan dosyalar asla silinmez. Kişisel dosyalar Çöp "
                              "Kutusu'na gider, geri alınabilir.")));
    v->addWidget(featureRow("lock", Style::SystemColor::purple, L("Gizlilik"),
                            L("Dosyaların bilgisayarından hiçbir yere gitmez. Quillon yalnızca yeni sürüm var mı diye "
                              "bakar.")));
    // Takes up the spare height, so the rows stay together at the top instead of spreading over
    // the page.
    v->addStretch(1);
    return page;
}

// Builds both access states below each other in one column. A hidden widget takes no space in a
// layout, so whichever one refresh() shows sits directly under the title.
QWidget* OnboardingView::accessPage() {
    QVBoxLayout* v = nullptr;
    QWidget* page = column(14, &v);
    auto* title = new TextLabel(L("Disk erişimi"), Style::TextStyle::headline);
    v->addWidget(title);

    // Linux has no disk permission to grant, so the probe always answers yes here and the page
    // says plainly that nothing is needed. The instructions below serve a system that asks.
    QVBoxLayout* g = nullptr;
    granted_ = column(14, &g);
    granted_->setObjectName(QStringLiteral("granted"));
    g->addWidget(secondaryText(L("Linux'ta uygulamalar için ayrı bir disk izni yok: Quillon, kullanıcı hesabının "
                                 "okuyabildiği her yere bakar."),
                               Style::TextStyle::callout));
    auto* granted = new SymbolLabel("checkmark.circle.fill", L("İzin gerekmiyor — yapman gereken bir şey yok"),
                                    Style::TextStyle::callout);
    granted->label()->setTextStyle(Style::TextStyle::callout, Style::Weight::bold);
    granted->setColor(Style::color(Style::SystemColor::green, false));
    g->addWidget(granted);
    v->addWidget(granted_);

    QVBoxLayout* w = nullptr;
    waiting_ = column(14, &w);
    waiting_->setObjectName(QStringLiteral("waiting"));
    w->addWidget(secondaryText(L("Bazı sistemler, uygulamaların Library, Mail ekleri ve diğer uygulamaların verisine "
                                 "bakmasına izin vermeden önce senin onayını ister. Bu izin olmadan Quillon taramanın bir "
                                 "kısmını göremez."),
                               Style::TextStyle::callout));
    QVBoxLayout* lines = nullptr;
    QWidget* steps = column(6, &lines);
    for (const QString& line : {L("1. Aşağıdaki butona bas, Sistem Ayarları açılır."),
                                L("2. Listede Quillon'u bul ve anahtarını aç."),
                                L("3. Listede yoksa + butonuyla Uygulamalar → Quillon'u ekle."),
                                L("4. macOS \"Çık ve yeniden aç\" derse kabul et.")}) {
        auto* l = new TextLabel(line, Style::TextStyle::callout);
        l->setWrap(true);
        lines->addWidget(l);
    }
    w->addWidget(steps);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* open = new Button(L("Sistem Ayarları'nı aç"), Button::Kind::prominent);
    open->setObjectName(QStringLiteral("openSettings"));
    open->setTint(Brand::accent());
    open->setAutoDefault(false);
    auto* restart = new Button(L("İzni verdim, yeniden başlat"), Button::Kind::bordered);
    restart->setObjectName(QStringLiteral("relaunch"));
    restart->setAutoDefault(false);
    buttons->addWidget(open);
    buttons->addWidget(restart);
    buttons->addStretch(1);
    w->addLayout(buttons);
    // The service is looked up at the click through `this`, and this connection ends with the
    // view, so no copy of the function is kept in the button.
    connect(open, &QPushButton::clicked, this, [this] { services_.openAccessSettings(); });
    connect(restart, &QPushButton::clicked, this, [this] { services_.relaunch(); });
    // Nothing updates this line itself: when poll() sees the access granted, refresh() hides the
    // whole waiting_ column with it.
    auto* pending = new SymbolLabel("hourglass", L("İzin bekleniyor…"), Style::TextStyle::caption);
    pending->setLevel(Style::Level::secondary);
    w->addWidget(pending);
    v->addWidget(waiting_);
    v->addStretch(1);
    return page;
}

// This page carries its own button, connected to begin(), which leaves the welcome instead of
// moving to a further step.
QWidget* OnboardingView::startPage() {
    QVBoxLayout* v = nullptr;
    QWidget* page = column(16, &v);
    v->addWidget(new TextLabel(L("Her şey hazır: ilk taramayı başlat"), Style::TextStyle::headline));
    v->addWidget(secondaryText(L("İlk tarama diskinin büyüklüğüne göre yarım dakika ile birkaç dakika sürer. Hiçbir şey "
                                 "sen onaylamadan silinmez."),
                               Style::TextStyle::callout));
    auto* start = new Button(L("İlk taramayı başlat"), Button::Kind::prominent);
    start->setObjectName(QStringLiteral("begin"));
    start->setSymbol("magnifyingglass");
    start->setTint(Brand::accent());
    start->setTextStyle(Style::TextStyle::title3);
    start->setAutoDefault(false);
    start->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    start->setMinimumHeight(36);
    v->addWidget(start);
    connect(start, &QPushButton::clicked, this, &OnboardingView::begin);
    v->addStretch(1);
    return page;
}

// Handles both Return and the keypad's Enter; other keys go to the base class.
void OnboardingView::keyPressEvent(QKeyEvent* event) {
    // Return is the forward button's key on the first two pages (no button takes it as default).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (Onboarding::showsForward(step_))
            forward();
        // Accepted even when no step follows, so Return on such a page does nothing rather than
        // reaching a parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The one place where step_ changes after construction. Refreshing right away keeps the capsules,
// the page, the buttons and the poll timer on the same step.
void OnboardingView::setStep(int step) {
    step_ = step;
    refresh();
}

// Reached from the button and from Return, so it checks the rule itself: from step 0 it goes to
// step 1 if showsForward(0) holds, and where the rule says no the step stays.
void OnboardingView::forward() {
    if (Onboarding::showsForward(step_))
        setStep(step_ + 1);
}

// Timer slot. refresh() already stops the timer on steps that do not poll; the check here keeps
// the probe from running if a tick arrives on another step.
void OnboardingView::poll() {
    if (!Onboarding::pollsAccess(step_))
        return;
    const bool now = services_.hasAccess();
    // Works in both directions: access that is withdrawn brings the instructions back. Unchanged
    // answers skip the refresh, so the page is not laid out again on each tick.
    if (now != access_) {
        access_ = now;
        refresh();
    }
}

// state_ is a member and is read after finish_() returns, so a finish callback that closes the
// welcome must leave this view alive until begin() is done, for example by deleting it later.
void OnboardingView::begin() {
    if (finish_)
        finish_();
    state_.scan();
    OpenMain::post();
}

// Derives everything visible from step_ and access_ alone, so it can be called at any time and as
// often as needed. Whoever changes either value has to call it.
void OnboardingView::refresh() {
    for (int i = 0; i < static_cast<int>(capsules_.size()); ++i)
        static_cast<Capsule*>(capsules_[static_cast<std::size_t>(i)])->setFilled(Onboarding::capsuleFilled(i, step_));
    switch (Onboarding::page(step_)) {
        case Onboarding::Page::intro: pages_->setCurrentIndex(0); break;
        case Onboarding::Page::access: pages_->setCurrentIndex(1); break;
        case Onboarding::Page::start: pages_->setCurrentIndex(2); break;
    }
    // Set whichever page is current, so the access page is already right when the user reaches it.
    granted_->setVisible(access_);
    waiting_->setVisible(!access_);
    back_->setVisible(Onboarding::showsBack(step_));
    forward_->setVisible(Onboarding::showsForward(step_));
    forward_->setText(L(Onboarding::forwardLabel(step_, access_)));
    // The label's length changes with the step, so the footer layout is told to ask for the
    // button's size again.
    forward_->updateGeometry();
    if (Onboarding::pollsAccess(step_)) {
        // QTimer::start() on a running timer begins its interval anew, so a refresh during polling
        // leaves the running timer alone.
        if (!poll_.isActive())
            poll_.start();
    } else {
        poll_.stop();
    }
}
