#include "settings/SettingsPage.h"

#include "widgets/MessageDialog.h"
#include "widgets/WheelFilter.h"
#include "widgets/IconButton.h"
#include "course/PanelHost.h"
#include "downloads/DownloadQueue.h"
#include "platform/Platform.h"
#include "store/AppGlobals.h"
#include "store/BrandConfig.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "view/BarSlider.h"

#include <QApplication>
#include <QAudioDeviceInfo>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QUrl>

namespace {
// The device choice that names the system's default output itself; the
// decoder takes it for the default device without listing any.
const QString kDefaultDevice = QStringLiteral("Default Output Device");
constexpr int kBufferMax = 99; // megabytes the slider offers

Settings& S() {
    return *Settings::instance();
}

QByteArray Flag(bool on) {
    return on ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}
} // namespace

QStringList SettingsPage::Languages() {
    return QString::fromUtf8(BrandConfig::languageList).split(QLatin1Char('&'));
}

QStringList SettingsPage::OutputDevices() {
    QStringList names{kDefaultDevice};
    // The back-end's own "default" entry is the system default again.
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput)) {
        const QString name = d.deviceName();
        if (name != QLatin1String("default") && !names.contains(name)) names << name;
    }
    return names;
}

QStringList SettingsPage::SampleTypes() {
    return {QStringLiteral("Auto"), QStringLiteral("Float"), QStringLiteral("Int16"), QStringLiteral("Int32"),
            QStringLiteral("UInt8")};
}

QList<int> SettingsPage::SampleRates() {
    return {0, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
}

QPair<int, int> SettingsPage::StoredWindow() {
    const int from = S().dlfrom;
    if (from < 0 || from > 23) return {-1, 0};
    return {from, qMin(qMax(S().dltill, from + 1), 24)};
}

SettingsPage::SettingsPage(DownloadQueue* queue, QWidget* parent, bool applyStored)
    : PanelPage(parent), m_queue(queue) {
    SetTitle(tr("Settings"));
    m_help = new IconButton(QStringLiteral("help"), tr("Settings Help"), 18, 30);
    rowLayout()->addWidget(m_help);
    connect(m_help, &QPushButton::clicked, this, [] {
        Platform::instance()->Open(
            QUrl(QStringLiteral("https://") + siteBase + QStringLiteral("/player/help/setting")));
    });

    QWidget* body = content();
    m_form = new QFormLayout(body);
    m_form->setContentsMargins(15, 15, 15, 15);
    m_form->setHorizontalSpacing(15);
    m_form->setVerticalSpacing(10);
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A field too wide for the panel beside its label (the quality buttons
    // in some languages) goes below the label: a form wider than the panel
    // would be cut at the right, taking the right margin with it.
    m_form->setRowWrapPolicy(QFormLayout::WrapLongRows);

    // --- general
    m_form->addRow(Section(tr("General Settings"), true));
    m_language = Combo(Languages(), S().plang);
    m_form->addRow(tr("Language"), m_language);
    connect(m_language, &QComboBox::currentTextChanged, this, &SettingsPage::LanguageChanged);
    m_continue =
        Check(tr("Continue Playback"), S().pcont, QStringLiteral("pcont"), [](bool on) { S().pcont = on; });
    m_form->addRow(m_continue);
    m_pause = Check(tr("Pause on Focus Lost"), S().ppause, QStringLiteral("ppause"),
                    [](bool on) { S().ppause = on; });
    m_form->addRow(m_pause);

    // --- night download
    m_form->addRow(Section(tr("Night Download"), false));
    QStringList hours{tr("Off")};
    for (int h = 0; h < 24; ++h)
        hours << QString::number(h);
    m_from = Combo(hours, QString());
    m_form->addRow(tr("From"), m_from);
    m_till = Combo({tr("Off")}, QString());
    m_till->setEnabled(false);
    m_form->addRow(tr("Till"), m_till);
    auto* note = new QLabel(QStringLiteral("<div>") + tr("Dl Warn.") + QStringLiteral("</div>"));
    note->setTextFormat(Qt::RichText);
    note->setWordWrap(true);
    m_form->addRow(note);
    connect(m_from, &QComboBox::currentTextChanged, this, &SettingsPage::FromChanged);
    connect(m_till, &QComboBox::currentTextChanged, this, &SettingsPage::TillChanged);

    // --- network
    m_form->addRow(Section(tr("Network Settings"), false));
    m_bufferLabel = new QLabel;
    // A fixed width keeps the slider still while the number changes; 70 px
    // unless the longest text needs more (it does in the shipped font).
    m_bufferLabel->ensurePolished();
    const int longest =
        m_bufferLabel->fontMetrics().horizontalAdvance(tr("Buffer") + QStringLiteral(" 100") + tr("MB"));
    m_bufferLabel->setFixedWidth(qMax(70, longest + 4));
    m_buffer = new BarSlider;
    m_buffer->setAccessibleName(tr("Buffer"));
    WheelFilter::Install(m_buffer);
    m_buffer->setLayoutDirection(Qt::LeftToRight);
    m_buffer->setRange(1, kBufferMax);
    m_buffer->setValue(qBound(1, S().pcache, kBufferMax));
    ShowBuffer(m_buffer->value());
    m_form->addRow(m_bufferLabel, m_buffer);
    // The label follows the handle; the key is written when the handle is
    // released. A change without the mouse (the wheel) is written at once, or
    // the label would show a buffer that is not used.
    auto storeBuffer = [this] {
        S().pcache = m_buffer->value();
        S().Write(QStringLiteral("pcache"), S().pcache);
    };
    connect(m_buffer, &QSlider::valueChanged, this, [this, storeBuffer](int megabytes) {
        ShowBuffer(megabytes);
        if (!m_buffer->isSliderDown() && !(QApplication::mouseButtons() & Qt::LeftButton)) storeBuffer();
    });
    connect(m_buffer, &QSlider::sliderReleased, this, storeBuffer);
    m_low = Check(tr("Download Low Complexity File"), S().vlow, QStringLiteral("vlow"),
                  [](bool on) { S().vlow = on; });
    m_form->addRow(m_low);

    // --- video
    m_form->addRow(Section(tr("Video Settings"), false));
    m_gpu = Check(tr("Render Video Using GPU"), S().vgpu, QStringLiteral("vgpu"), [this](bool on) {
        S().vgpu = on;
        // This process started without OpenGL: the GPU surface needs a restart.
        if (on && !openGLAvailable) OfferRestart(tr("GPU Change Restart."));
    });
    m_form->addRow(m_gpu);
    auto* group = new QGroupBox;
    group->setFlat(true);
    auto* radios = new QHBoxLayout(group);
    radios->setContentsMargins(0, 0, 0, 0);
    radios->setSpacing(25);
    radios->setAlignment(Qt::AlignLeft);
    m_quality = new QButtonGroup(this);
    const QString qualities[] = {tr("High"), tr("Medium"), tr("Low")};
    for (int value = 1; value <= 3; ++value) {
        auto* radio = new QRadioButton(qualities[value - 1]);
        radio->setChecked(S().vquality == value);
        m_quality->addButton(radio, value);
        radios->addWidget(radio);
    }
    connect(m_quality, &QButtonGroup::idClicked, this, [](int value) {
        S().vquality = value;
        S().Write(QStringLiteral("vquality"), value);
    });
    m_form->addRow(tr("Quality"), group);

    // --- audio
    m_form->addRow(Section(tr("Audio Settings"), false));
    // A stored device that is gone leaves the first choice shown and the key
    // as it is until the user picks another.
    m_device = Combo(OutputDevices(), S().adevice);
    m_form->addRow(tr("Device"), m_device);
    connect(m_device, &QComboBox::currentTextChanged, this, [](const QString& name) {
        S().adevice = name;
        S().Write(QStringLiteral("adevice"), name.toUtf8());
    });
    m_sampleType = Combo(SampleTypes(), S().asample);
    m_form->addRow(tr("Sample Type"), m_sampleType);
    connect(m_sampleType, &QComboBox::currentTextChanged, this, [](const QString& type) {
        S().asample = type;
        S().Write(QStringLiteral("asample"), type.toUtf8());
    });
    QStringList rates;
    for (int rate : SampleRates())
        rates << (rate == 0 ? tr("Auto") : QString::number(rate));
    m_sampleRate = Combo(rates, S().arate == 0 ? tr("Auto") : QString::number(S().arate));
    m_form->addRow(tr("Sample Rate"), m_sampleRate);
    connect(m_sampleRate, &QComboBox::currentTextChanged, this, [this] {
        const int index = m_sampleRate->currentIndex();
        S().arate = index > 0 ? SampleRates().value(index) : 0;
        S().Write(QStringLiteral("arate"), S().arate);
    });
    m_mono =
        Check(tr("Mono Audio"), S().amono != 0, QStringLiteral("amono"), [](bool on) { S().amono = on; });
    m_form->addRow(m_mono);
    m_amplify =
        Check(tr("Amplify Audio"), S().aamp != 0, QStringLiteral("aamp"), [](bool on) { S().aamp = on; });
    m_form->addRow(m_amplify);

    m_reset = new QPushButton(tr("Reset Database"));
    m_reset->setObjectName(QStringLiteral("reset"));
    m_reset->setCursor(Qt::PointingHandCursor);
    connect(m_reset, &QPushButton::clicked, this, &SettingsPage::Reset);
    m_form->addRow(m_reset);
    m_form->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ShowContent();

    // The stored night window reaches the download queue now (or has
    // reached it already: the drop-downs only show it then).
    m_quiet = !applyStored;
    const int stored = m_from->findText(QString::number(S().dlfrom));
    if (S().dlfrom >= 0 && stored > 0)
        m_from->setCurrentIndex(stored); // runs FromChanged
    else
        ApplyWindow(-1, 0); // off, or an hour no day has
    m_quiet = false;
}

QRadioButton* SettingsPage::quality(int value) const {
    return qobject_cast<QRadioButton*>(m_quality->button(value));
}

QLabel* SettingsPage::Section(const QString& title, bool first) {
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("sect"));
    // The theme gives 5 px below every title; all but the first get room above.
    if (!first) label->setStyleSheet(QStringLiteral("margin-top: 15px"));
    return label;
}

QComboBox* SettingsPage::Combo(const QStringList& items, const QString& current) {
    auto* combo = new QComboBox;
    WheelFilter::Install(combo);
    combo->setLayoutDirection(Qt::LeftToRight);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo->addItems(items);
    const int index = combo->findText(current);
    combo->setCurrentIndex(index < 0 ? 0 : index);
    return combo;
}

QCheckBox* SettingsPage::Check(const QString& text, bool on, const QString& key, std::function<void(bool)> set) {
    auto* box = new QCheckBox(text);
    box->setChecked(on);
    connect(box, &QCheckBox::clicked, this, [key, set](bool checked) {
        set(checked);
        S().Write(key, Flag(checked));
    });
    return box;
}

void SettingsPage::ApplyWindow(int from, int till) {
    if (m_queue && !m_quiet) m_queue->SetWindow(from, till);
    Q_EMIT Window(from, till);
}

void SettingsPage::FromChanged(const QString&) {
    // Index 0 is "Off", index h + 1 the hour h.
    const int from = m_from->currentIndex() - 1;
    S().dlfrom = from;
    S().Write(QStringLiteral("dlfrom"), from);
    m_till->setEnabled(from != -1);
    if (from == -1) {
        m_lastFrom = -1;
        ApplyWindow(-1, 0);
        return;
    }
    const QSignalBlocker block(m_till);
    // A stored hour past the end of the day (bad input) ends the day.
    const int till = qMin(qMax(S().dltill, from + 1), 24);
    m_till->clear();
    for (int h = from + 1; h <= 24; ++h)
        m_till->addItem(QString::number(h));
    S().dltill = till;
    S().Write(QStringLiteral("dltill"), till);
    m_till->setCurrentIndex(m_till->findText(QString::number(till)));
    m_lastFrom = from;
    ApplyWindow(from, till);
}

void SettingsPage::TillChanged(const QString& text) {
    bool ok = false;
    const int till = text.toInt(&ok);
    if (!ok) return; // "Off" is never chosen: the drop-down is disabled then
    S().dltill = till;
    S().Write(QStringLiteral("dltill"), till);
    ApplyWindow(m_lastFrom, till);
}

void SettingsPage::LanguageChanged(const QString& name) {
    S().SetLanguage(name);
    OfferRestart(tr("Language Change Restart."));
}

void SettingsPage::OfferRestart(const QString& text) {
    auto* dialog = new MessageDialog(this);
    dialog->AddButton(tr("Later"));
    QPointer<SettingsPage> self(this);
    dialog->AddButton(tr("Restart"), [self] {
        // The main window quits through its close path, which stores what
        // only closing stores (volume and speed, an open item's resume point
        // and watch report). A running exam refuses the close: then nothing
        // restarts either.
        QWidget* top = self ? self->window() : nullptr;
        if (dynamic_cast<PanelHost*>(top)) {
            top->close();
            if (top->isVisible()) return;
        }
        Platform::instance()->Restart();
        QCoreApplication::quit();
    });
    dialog->SetText(text, true);
}

void SettingsPage::ShowBuffer(int megabytes) {
    m_bufferLabel->setText(tr("Buffer") + QLatin1Char(' ') + QString::number(megabytes) + tr("MB"));
}

void SettingsPage::Reset() {
    auto* dialog = new MessageDialog(this);
    dialog->AddButton(tr("Cancel"));
    dialog->AddButton(QStringLiteral("Reset DB"), [] { Database::Reset(); });
    dialog->SetText(tr("Reset Database?"), true);
}
