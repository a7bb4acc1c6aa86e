#include "settings/widgets/OptionsDialog.h"

#include "alerts/widgets/AlertsPage.h"
#include "settings/FileTypes.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "ui/DialogService.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

static QPointer<OptionsDialog> &openDialog()
{
    static QPointer<OptionsDialog> dialog;
    return dialog;
}

OptionsDialog *OptionsDialog::openWindow()
{
    return openDialog().data();
}

OptionsDialog *OptionsDialog::open(QWidget *parent)
{
    if (!openDialog())
        openDialog() = new OptionsDialog(parent);
    OptionsDialog *d = openDialog();
    d->show();
    d->raise();
    d->activateWindow();
    return d;
}

// A closed window is gone for good, even before Qt deletes it.
void OptionsDialog::closeEvent(QCloseEvent *event)
{
    m_alerts->commitPassword();
    if (openDialog() == this)
        openDialog() = nullptr;
    QWidget::closeEvent(event);
}

QCheckBox *OptionsDialog::flag(const char *key, const QString &label, const QString &tip)
{
    auto *box = new QCheckBox(label, this);
    box->setObjectName(QLatin1String(key));
    box->setToolTip(tip);
    const QString k = QLatin1String(key);
    connect(box, &QCheckBox::toggled, this, [k](bool on) {
        SettingsStore::instance().write(k, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    m_flags.append(box);
    return box;
}

static QGroupBox *group(QWidget *parent, const QString &title)
{
    return new QGroupBox(title, parent);
}

OptionsDialog::OptionsDialog(QWidget *parent)
    : QWidget(parent, Qt::Window), m_pageLimit(new QComboBox(this)), m_timeout(new QLineEdit(QStringLiteral("60"), this)),
      m_typeEntry(new QLineEdit(this)), m_addType(new QPushButton(tr("Add"), this)),
      m_deleteType(new QPushButton(tr("Delete"), this)), m_types(new QListWidget(this)),
      m_userAgent(new QLineEdit(this)),
      m_proxy(new QLineEdit(this))
    , m_sitesAtOnce(new QSpinBox(this))
    , m_renderTimeout(new QSpinBox(this))
    , m_retryDelay(new QSpinBox(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tr("Scanning Options"));

    // Left column.
    auto *next = group(this, tr("Go to the next site:"));
    auto *nextLayout = new QVBoxLayout(next);
    nextLayout->addWidget(flag("chkAuto2", tr("When the expected number of links has been found"),
                               tr("Skipping to the next site as soon as the expected number of links are found will "
                                  "increase the speed of your searches significantly")));
    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(flag("chkAuto", tr("When this many pages have been scanned:"),
                             tr("If the specified number of pages have been scaned the search will automatically "
                                "skip to the next site.")));
    m_pageLimit->setObjectName(QStringLiteral("cmbAdvance"));
    for (const char *text : PageLimits::texts)
        m_pageLimit->addItem(QLatin1String(text));
    m_pageLimit->setCurrentIndex(-1);
    limitRow->addWidget(m_pageLimit);
    limitRow->addStretch(1);
    nextLayout->addLayout(limitRow);

    auto *redirect = group(this, tr("Redirected Links:"));
    (new QVBoxLayout(redirect))->addWidget(flag("chkRedirect", tr("Attempt to find links that go through a redirect script")));

    auto *audio = group(this, tr("Play Audio:"));
    auto *audioLayout = new QHBoxLayout(audio);
    audioLayout->addWidget(flag("chkAudioEmail", tr("On Link Found")));
    audioLayout->addWidget(flag("chkAudioNext", tr("On Next Website")));
    audioLayout->addWidget(flag("chkAudioFinished", tr("On Finished")));

    auto *timeout = group(this, tr("Timeout when pages don't respond:"));
    auto *timeoutLayout = new QHBoxLayout(timeout);
    m_timeout->setObjectName(QStringLiteral("txtTimeout"));
    m_timeout->setMaximumWidth(60);
    timeoutLayout->addWidget(new QLabel(tr("After"), timeout));
    timeoutLayout->addWidget(m_timeout);
    timeoutLayout->addWidget(new QLabel(tr("seconds"), timeout));
    timeoutLayout->addStretch(1);

    auto *logging = group(this, tr("Logging:"));
    (new QVBoxLayout(logging))->addWidget(flag("chkLog", tr("Log rules to rules.log in the program folder")));

    auto *efficiency = group(this, tr("Efficiency:"));
    (new QVBoxLayout(efficiency))
        ->addWidget(flag("chkUpdate", tr("When a link is found, automatically update the Linking Site URL in my project.")));

    auto *quality = group(this, tr("Link quality:"));
    auto *qualityLayout = new QHBoxLayout(quality);
    qualityLayout->addWidget(flag("chkLinkNotes", tr("Check nofollow, noindex and robots.txt"),
                                  tr("Note links that search engines ignore: rel nofollow, sponsored or ugc, a "
                                     "hidden link, a page marked noindex or nofollow or whose canonical URL is "
                                     "another page, a page the site's robots.txt blocks for all crawlers or for "
                                     "Googlebot, or a robots.txt that cannot be read")));
    qualityLayout->addWidget(flag("chkAnchorText", tr("Record anchor text"),
                                  tr("Keep the words of every link found, to see when a partner changes them")));

    auto *scripts = group(this, tr("Pages drawn by JavaScript:"));
    auto *scriptsLayout = new QVBoxLayout(scripts);
    scriptsLayout->addWidget(flag("RenderJavaScript", tr("Render a page whose links are drawn by JavaScript"),
                                  tr("When a Linking Site's page has no link in its HTML, open it as a browser would, "
                                     "with its scripts, and look for the link again")));
    auto *renderRow = new QHBoxLayout;
    renderRow->addWidget(new QLabel(tr("Wait up to"), scripts));
    m_renderTimeout->setObjectName(QStringLiteral("RenderTimeout"));
    m_renderTimeout->setRange(1, kMaxRenderTimeout);
    m_renderTimeout->setSuffix(tr(" seconds"));
    m_renderTimeout->setToolTip(tr("How long a page may take to load and settle; a page still busy after that is "
                                   "ended"));
    renderRow->addWidget(m_renderTimeout);
    renderRow->addWidget(new QLabel(tr("for a page to render"), scripts));
    renderRow->addStretch(1);
    scriptsLayout->addLayout(renderRow);
    scriptsLayout->addWidget(flag("ProofShots", tr("Keep a picture of every link found as proof"),
                                  tr("A picture of the page with the link outlined, saved in the Proof folder")));

    auto *left = new QVBoxLayout;
    for (QGroupBox *g : {next, redirect, audio, timeout, logging, efficiency, quality, scripts})
        left->addWidget(g);
    left->addStretch(1);

    // Right column.
    auto *types = group(this, tr("Webpage File Types:"));
    auto *typesLayout = new QVBoxLayout(types);
    typesLayout->addWidget(flag("chkFileTypes", tr("Only scan these types of pages:")));
    auto *typeRow = new QHBoxLayout;
    m_typeEntry->setObjectName(QStringLiteral("txtFileType"));
    m_addType->setObjectName(QStringLiteral("cmdAddFileType"));
    m_addType->setToolTip(tr("Add the file type you have entered to the left"));
    m_deleteType->setObjectName(QStringLiteral("cmdDeleteFileType"));
    m_deleteType->setToolTip(tr("Delete the file type you have selected below"));
    m_addType->setEnabled(false);
    m_deleteType->setEnabled(false);
    typeRow->addWidget(m_typeEntry, 1);
    typeRow->addWidget(m_addType);
    typeRow->addWidget(m_deleteType);
    typesLayout->addLayout(typeRow);
    m_types->setObjectName(QStringLiteral("FileTypeList"));
    typesLayout->addWidget(m_types, 1);

    auto *rules = group(this, tr("Global Rules:"));
    auto *rulesLayout = new QVBoxLayout(rules);
    auto *explanation = new QLabel(
        tr("Global Rules are applied to all sites when scaning, and can be used to increase the efficiency of your "
           "scans.  To edit the Global Rules list, use the button below.  To edit Main Site or Linking Site specific "
           "rules, use the edit buttons in the main window."),
        rules);
    explanation->setWordWrap(true);
    rulesLayout->addWidget(explanation);
    auto *openRules = new QPushButton(tr("Open Global Rules Editor"), rules);
    openRules->setObjectName(QStringLiteral("cmdGlobalRules"));
    rulesLayout->addWidget(openRules);

    auto *web = group(this, tr("Web requests:"));
    auto *webLayout = new QVBoxLayout(web);
    webLayout->addWidget(flag("IgnoreCertificateErrors", tr("Accept https sites whose certificate is not valid"),
                              tr("Check partners whose certificate has expired, is self-signed or is for another "
                                 "host, instead of recording a certificate error")));
    auto *agentRow = new QHBoxLayout;
    agentRow->addWidget(new QLabel(tr("User agent:"), web));
    m_userAgent->setObjectName(QStringLiteral("UserAgent"));
    m_userAgent->setToolTip(tr("Sent with every page request. Leave it empty to send none."));
    agentRow->addWidget(m_userAgent, 1);
    webLayout->addLayout(agentRow);
    auto *proxyRow = new QHBoxLayout;
    proxyRow->addWidget(new QLabel(tr("Proxy:"), web));
    m_proxy->setObjectName(QStringLiteral("Proxy"));
    m_proxy->setPlaceholderText(tr("system"));
    m_proxy->setToolTip(tr("How every request of a scan, of posting and of importing goes out: \"system\" (the "
                           "http_proxy, https_proxy and no_proxy of the environment), \"none\", or a proxy's URL "
                           "such as http://host:3128 or socks5://user:password@host:1080."));
    proxyRow->addWidget(m_proxy, 1);
    webLayout->addLayout(proxyRow);
    auto *atOnceRow = new QHBoxLayout;
    atOnceRow->addWidget(new QLabel(tr("Linking Sites scanned at once:"), web));
    m_sitesAtOnce->setObjectName(QStringLiteral("SitesAtOnce"));
    m_sitesAtOnce->setRange(1, kMaxSitesAtOnce);
    m_sitesAtOnce->setToolTip(tr("Sites of the same host still take turns. The results are the same whatever the "
                                 "number; 1 scans one site after another."));
    atOnceRow->addWidget(m_sitesAtOnce);
    atOnceRow->addStretch(1);
    webLayout->addLayout(atOnceRow);
    auto *retryRow = new QHBoxLayout;
    retryRow->addWidget(new QLabel(tr("Try a start page not read again after:"), web));
    m_retryDelay->setObjectName(QStringLiteral("RetryDelay"));
    m_retryDelay->setRange(0, kMaxRetryDelay);
    m_retryDelay->setSuffix(tr(" seconds"));
    m_retryDelay->setSpecialValueText(tr("never"));
    m_retryDelay->setToolTip(tr("A start page that timed out, was refused, closed without a reply or answered with "
                                "a server error is tried once more before its site closes with the reason."));
    retryRow->addWidget(m_retryDelay);
    retryRow->addStretch(1);
    webLayout->addLayout(retryRow);

    auto *right = new QVBoxLayout;
    right->addWidget(types, 1);
    right->addWidget(web);
    right->addWidget(rules);

    auto *scanning = new QWidget(this);
    scanning->setObjectName(QStringLiteral("pageScanning"));
    auto *columns = new QHBoxLayout(scanning);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("tabsOptions"));
    m_pages->addTab(scanning, tr("Scanning"));
    m_alerts = new AlertsPage(m_pages);
    m_pages->addTab(m_alerts, tr("Alerts"));
    (new QVBoxLayout(this))->addWidget(m_pages);

    connect(m_pageLimit, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        SettingsStore::instance().write(Keys::cmbAdvance, QString::number(index));
        emit pageLimitChanged(PageLimits::limitForIndex(index));
    });
    connect(m_timeout, &QLineEdit::textChanged, this, &OptionsDialog::timeoutEdited);
    // Only the user's edits are stored, so the default stays the program's own.
    connect(m_userAgent, &QLineEdit::textEdited, this,
            [](const QString &text) { SettingsStore::instance().write(Keys::UserAgent, text); });
    connect(m_proxy, &QLineEdit::textEdited, this, [](const QString &text) {
        SettingsStore::instance().write(Keys::Proxy, text.trimmed().isEmpty() ? kDefaultProxy : text.trimmed());
    });
    connect(m_sitesAtOnce, &QSpinBox::valueChanged, this, [this](int n) {
        if (!m_loading)
            SettingsStore::instance().write(Keys::SitesAtOnce, QString::number(n));
    });
    connect(m_renderTimeout, &QSpinBox::valueChanged, this, [this](int seconds) {
        if (!m_loading)
            SettingsStore::instance().write(Keys::RenderTimeout, QString::number(seconds));
    });
    connect(m_retryDelay, &QSpinBox::valueChanged, this, [this](int seconds) {
        if (!m_loading)
            SettingsStore::instance().write(Keys::RetryDelay, QString::number(seconds));
    });
    connect(m_typeEntry, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_addType->setEnabled(!text.isEmpty()); });
    connect(m_typeEntry, &QLineEdit::returnPressed, this, &OptionsDialog::addFileType);
    connect(m_addType, &QPushButton::clicked, this, &OptionsDialog::addFileType);
    connect(m_deleteType, &QPushButton::clicked, this, &OptionsDialog::deleteFileType);
    connect(m_types, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_types->selectedItems().isEmpty())
            m_deleteType->setEnabled(true); // and it stays enabled
    });
    connect(openRules, &QPushButton::clicked, this, &OptionsDialog::globalRulesEditorRequested);

    load();
}

// Loading sets each control as a user would, so each change rule writes back
// what differs from the control's first state.
void OptionsDialog::load()
{
    SettingsStore &store = SettingsStore::instance();
    m_timeout->setText(store.read(Keys::txtTimeout, QStringLiteral("60")));
    const struct { const QString &key; bool fallback; } order[] = {
        {Keys::chkRedirect, true},   {Keys::chkLog, false},       {Keys::chkUpdate, true},
        {Keys::chkAuto, true},       {Keys::chkAuto2, true},      {Keys::chkAudioEmail, true},
        {Keys::chkAudioNext, true},  {Keys::chkAudioFinished, true}, {Keys::chkFileTypes, true},
        {Keys::IgnoreCertificateErrors, false}, {Keys::chkLinkNotes, true}, {Keys::chkAnchorText, true},
        {Keys::RenderJavaScript, kDefaultRenderJavaScript}, {Keys::ProofShots, kDefaultProofShots}};
    for (const auto &entry : order)
        for (QCheckBox *box : std::as_const(m_flags))
            if (box->objectName() == entry.key)
                box->setChecked(store.readFlag(entry.key, entry.fallback));
    int index = store.readInt(Keys::cmbAdvance, PageLimits::defaultIndex);
    if (index < 0 || index >= PageLimits::count)
        index = PageLimits::defaultIndex;
    m_pageLimit->setCurrentIndex(index);
    store.write(Keys::cmbAdvance, QString::number(m_pageLimit->currentIndex()));
    m_types->addItems(FileTypes::readList());
    m_userAgent->setText(store.read(Keys::UserAgent, kDefaultUserAgent));
    const QString proxy = store.read(Keys::Proxy, kDefaultProxy);
    m_proxy->setText(proxy.compare(kDefaultProxy, Qt::CaseInsensitive) == 0 ? QString() : proxy);
    m_loading = true;
    m_sitesAtOnce->setValue(store.readIntClamped(Keys::SitesAtOnce, kDefaultSitesAtOnce, 1, kMaxSitesAtOnce));
    m_renderTimeout->setValue(store.readInt(Keys::RenderTimeout, kDefaultRenderTimeout, 1, kMaxRenderTimeout));
    m_retryDelay->setValue(store.readIntClamped(Keys::RetryDelay, kDefaultRetryDelay, 0, kMaxRetryDelay));
    m_loading = false;
}

void OptionsDialog::showAlertsPage()
{
    m_pages->setCurrentWidget(m_alerts);
}

void OptionsDialog::timeoutEdited(const QString &text)
{
    if (text.isEmpty())
        return; // the stored value stays
    bool ok = false;
    text.trimmed().toShort(&ok);
    if (ok)
        SettingsStore::instance().write(Keys::txtTimeout, text);
    else
        m_timeout->setText(QStringLiteral("60")); // which writes "60" in turn
}

void OptionsDialog::addFileType()
{
    QString text = m_typeEntry->text();
    if (text.isEmpty()) {
        DialogService::instance().message(this, tr("Please enter a file extension first."));
        m_typeEntry->setFocus();
        return;
    }
    if (!text.contains(QLatin1Char('.')))
        text.prepend(QLatin1Char('.'));
    text.replace(QLatin1String(".."), QLatin1String(".")); // one pass, left to right, no overlap
    m_types->addItem(text);
    m_typeEntry->clear();
    m_typeEntry->setFocus();
    rewriteFileTypes();
}

void OptionsDialog::deleteFileType()
{
    QListWidgetItem *item = m_types->currentItem();
    if (!item || !item->isSelected())
        return;
    delete item;
    rewriteFileTypes();
}

void OptionsDialog::rewriteFileTypes()
{
    QStringList entries;
    for (int i = 0; i < m_types->count(); ++i)
        entries.append(m_types->item(i)->text());
    FileTypes::writeList(entries);
}
