/*
 * Shows the Perforce connection settings in a small form, reads them over the request bus and
 * writes edited ones back. Turning the switch on queues a retrieval, which fills a map of setting
 * infos, decides which charset key is in force and then fills the fields. Apply later compares the
 * fields with that map and sends only what differs. Requests are answered through callbacks, so
 * both directions block in one local event loop that can outlive the dialog. The callbacks
 * therefore hold shared state instead of the dialog, and after a failed wait no member may be
 * touched.
 */
#include <VqToolsFramework/SourceControl/PerforceSettings.h>

#include <VqToolsFramework/SourceControl/PerforceMessages.h>
#include <VqToolsFramework/SourceControl/UnansweredGuard.h>

#include <VqQtComponents/Components/Widgets/CheckBox.h>

#include <VqCore/Component/TickBus.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpacerItem>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* CharsetKey = "P4CHARSET";
        //! How long a wait for the provider's answers may last before the dialog gives up on it.
        constexpr int AnswerTimeoutMs = 60000;

        // The status decides before the text does: an info marked Invalid or NotSet counts as
        // having no value even if its string is filled.
        bool HasValue(const SourceControlSettingInfo& info)
        {
            return info.m_status != SourceControlSettingStatus::Invalid && info.m_status != SourceControlSettingStatus::NotSet && !info.m_value.empty();
        }

        // An Invalid info is not changeable, so a setting that could not be read is neither
        // editable nor written.
        bool MayChange(const SourceControlSettingInfo& info)
        {
            return info.m_status == SourceControlSettingStatus::NotSet || info.m_status == SourceControlSettingStatus::UserSetting;
        }

        // The server text goes into the key unchanged, port included: "host:1666" gives
        // "P4_host:1666_CHARSET".
        VQStd::string ServerCharsetKey(const QString& server)
        {
            return "P4_" + VQStd::string(server.toUtf8().constData()) + "_CHARSET";
        }

        // Looks texts up under the context "P4SettingsDialog", while tr() uses the class name as
        // context. Moving a text from one to the other loses its translation.
        QString Translated(const char* text) { return QCoreApplication::translate("P4SettingsDialog", text); }
    } // namespace

    PerforceSettings::PerforceSettings(QWidget* parent)
        : QDialog(parent)
        , m_form(std::make_unique<Form>())
    {
        // Has to come first: connectSlotsByName searches the existing children by object name, and
        // the switch set at the end is created here.
        BuildForm();
        SourceControlState state = SourceControlState::Disabled;
        SourceControlConnectionRequestBus::BroadcastResult(state, &SourceControlConnectionRequests::GetSourceControlState);
        // Connected by name, so turning the switch on here already schedules the retrieval.
        QMetaObject::connectSlotsByName(this);
        // A new check box is unchecked and setChecked emits toggled only on a change, so the slot
        // runs here only when the state is not Disabled.
        m_form->m_workOnline->setChecked(state != SourceControlState::Disabled);
    }

    // Frees only the Form struct. The widgets it points to are children of the dialog and are
    // deleted by the QWidget base class.
    PerforceSettings::~PerforceSettings() = default;

    void PerforceSettings::BuildForm()
    {
        setObjectName(QStringLiteral("PerforceSetting"));
        setWindowTitle(Translated("Perforce Settings"));
        setWindowModality(Qt::ApplicationModal);
        setFixedSize(358, 160);
        // This replaces the whole set of flags, so Qt::Dialog has to be repeated for the form to
        // stay a window of its own.
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);

        auto* vertical = new QVBoxLayout(this);
        vertical->setObjectName(QStringLiteral("verticalLayout"));
        auto* grid = new QGridLayout();
        grid->setObjectName(QStringLiteral("gridLayout"));
        const char* labelNames[] = { "label", "label_2", "label_3", "label_4", "label_5" };
        const char* labelTexts[] = { "Server:", "User:", "Workspace:", "Charset:", "Work Online" };
        const char* fieldNames[] = { "serverEdit", "userEdit", "workspaceEdit", "charsetEdit" };
        // Addresses of the Form members, so that the loop can store each new field. Their order
        // must match the label and name arrays: index 2 is the workspace in all of them.
        QLineEdit** fields[] = { &m_form->m_server, &m_form->m_user, &m_form->m_workspace, &m_form->m_charset };
        for (int row = 0; row < 5; ++row)
        {
            auto* label = new QLabel(Translated(labelTexts[row]), this);
            label->setObjectName(QString::fromLatin1(labelNames[row]));
            grid->addWidget(label, row, 0);
            grid->setRowStretch(row, 1);
            // The fifth row gets only its label here; the switch is put beside it after the loop.
            if (row < 4)
            {
                *fields[row] = new QLineEdit(this);
                (*fields[row])->setObjectName(QString::fromLatin1(fieldNames[row]));
                grid->addWidget(*fields[row], row, 1);
            }
        }
        m_form->m_workOnline = new QCheckBox(this);
        // Must match the middle part of on_workOnlineCheckbox_toggled, because the connection is
        // made from the name alone. Renaming one without the other leaves the switch without
        // effect.
        m_form->m_workOnline->setObjectName(QStringLiteral("workOnlineCheckbox"));
        VqQtComponents::CheckBox::applyToggleSwitchStyle(m_form->m_workOnline);
        grid->addWidget(m_form->m_workOnline, 4, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 2);
        vertical->addLayout(grid);
        vertical->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        m_form->m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
        m_form->m_buttons->setObjectName(QStringLiteral("buttonBox"));
        vertical->addWidget(m_form->m_buttons);
        // Ok and Cancel only close the dialog with a result; the values are written by a separate
        // call to Apply.
        connect(m_form->m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(m_form->m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        setTabOrder(m_form->m_server, m_form->m_user);
        setTabOrder(m_form->m_user, m_form->m_workspace);
        setTabOrder(m_form->m_workspace, m_form->m_charset);
    }

    QLineEdit* PerforceSettings::GetControlForSetting(const VQStd::string& key) const
    {
        if (key == "P4CLIENT")
        {
            return m_form->m_workspace;
        }
        if (key == "P4USER")
        {
            return m_form->m_user;
        }
        if (key == "P4PORT")
        {
            return m_form->m_server;
        }
        // Only the charset key in force leads to the field. While a per-server key is in use,
        // plain P4CHARSET yields null, and its map entry is not shown.
        if (key == m_charsetSettingKey)
        {
            return m_form->m_charset;
        }
        return nullptr;
    }

    void PerforceSettings::ApplyValueToControl(QLineEdit* control, const SourceControlSettingInfo& info)
    {
        // Null is expected here: RetrieveSettings passes the control of every map entry, including
        // a charset key that is not in force.
        if (!control)
        {
            return;
        }
        control->setText(HasValue(info) ? QString::fromUtf8(info.m_value.c_str()) : QString());
        if (MayChange(info))
        {
            control->setReadOnly(false);
            control->setEnabled(true);
            control->setToolTip(QString());
            return;
        }
        control->setReadOnly(true);
        control->setEnabled(false);
        const QString overridden = tr("Cannot change this value - it is currently being overridden by");
        if (info.m_status == SourceControlSettingStatus::ConfigFile && !info.m_context.empty())
        {
            // Both arguments go into one arg call, which replaces the markers in a single pass. A
            // path that itself contains "%1" is thus shown as it is.
            control->setToolTip(tr("%1 config file: %2.").arg(overridden, QString::fromUtf8(info.m_context.c_str())));
        }
        else if (info.m_status == SourceControlSettingStatus::ConfigFile)
        {
            control->setToolTip(tr("%1 a config file.").arg(overridden));
        }
        else
        {
            control->setToolTip(tr("%1 your system environment.  Please check your environment variables in your system's control panel").arg(overridden));
        }
    }

    // True means only that the dialog still exists. After the time limit, or with no handler on
    // the bus, the condition may still be false, so callers must cope with a missing answer.
    bool PerforceSettings::ShowAndWait(const QString& text, const std::function<bool()>& condition)
    {
        // The text is what a progress overlay would show; the dialog itself stays disabled meanwhile.
        Q_UNUSED(text);
        if (!SourceControlConnectionRequestBus::HasHandlers())
        {
            return true;
        }
        // The events and tick work run here may close the window under the dialog, and the dialog with it.
        const QPointer<PerforceSettings> self(this);
        QElapsedTimer timer;
        timer.start();
        // The time limit applies to each wait, not to a whole operation, and is checked between
        // passes. A retrieval that waits twice can take about two minutes.
        while (self && !condition() && timer.elapsed() < AnswerTimeoutMs)
        {
            // User input stays queued during the wait, so clicks and keys cannot start a second
            // operation from inside this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            VQ::TickBus::ExecuteQueuedEvents();
            // The pause keeps the loop from using a whole core, and is skipped when this pass has
            // just brought the answer.
            if (!condition())
            {
                QThread::msleep(1);
            }
        }
        return !self.isNull();
    }

    void PerforceSettings::RetrieveSettings()
    {
        for (const char* key : { "P4CLIENT", "P4USER", "P4PORT", CharsetKey })
        {
            // emplace leaves existing entries alone, and per-server charset keys from an earlier
            // run stay in the map, so they are asked for again too.
            m_settingInfoByKey.emplace(key, SourceControlSettingInfo());
        }
        setEnabled(false);
        // One count per map entry: 4 on the first run, and one more for each per-server charset
        // key already stored.
        auto pending = std::make_shared<int>(static_cast<int>(m_settingInfoByKey.size()));
        // The answers may outlive the dialog (it gives up waiting after a while), so they hold the map weakly.
        auto store = std::make_shared<VQStd::unordered_map<VQStd::string, SourceControlSettingInfo>>();
        for (const auto& entry : m_settingInfoByKey)
        {
            // A copy, because the callback may run after the dialog and its map are gone.
            const VQStd::string key = entry.first;
            // The callback captures no dialog pointer. The guard sits in a shared_ptr so that all
            // copies of the callback share one, and it carries the same decrement as the body,
            // which is why Answered is called before the count is lowered.
            SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::GetConnectionSetting, key.c_str(),
                [pending, store, key, guard = std::make_shared<UnansweredGuard>([pending]() { --*pending; })](const SourceControlSettingInfo& info)
                {
                    guard->Answered();
                    (*store)[key] = info;
                    --*pending;
                });
        }
        if (!ShowAndWait(tr("Getting settings"), [pending]() { return *pending <= 0; }))
        {
            return;
        }
        // A key left unanswered shows as unreadable: what an earlier retrieval read is no longer known to hold,
        // and showing it as current would let it be taken for the provider's answer.
        for (auto& [key, info] : m_settingInfoByKey)
        {
            const auto answered = store->find(key);
            info = answered != store->end() ? answered->second : SourceControlSettingInfo();
        }

        // Back to the general key first, since an earlier retrieval may have left the key of
        // another server here.
        m_charsetSettingKey = CharsetKey;
        const SourceControlSettingInfo& server = m_settingInfoByKey["P4PORT"];
        if (HasValue(server))
        {
            const VQStd::string serverKey = ServerCharsetKey(QString::fromUtf8(server.m_value.c_str()));
            // An empty optional means still waiting. A default info stored by the guard ends the
            // wait as well, but brings no value.
            auto answer = std::make_shared<std::optional<SourceControlSettingInfo>>();
            SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::GetConnectionSetting, serverKey.c_str(),
                [answer, guard = std::make_shared<UnansweredGuard>([answer]() { *answer = SourceControlSettingInfo(); })](
                    const SourceControlSettingInfo& info)
                {
                    guard->Answered();
                    *answer = info;
                });
            if (!ShowAndWait(tr("Getting settings"), [answer]() { return answer->has_value(); }))
            {
                return;
            }
            m_settingInfoByKey[serverKey] = answer->value_or(SourceControlSettingInfo());
            // The per-server charset wins only if it has a value. With P4PORT "host:1666" and a
            // value under "P4_host:1666_CHARSET", the field shows that one; otherwise it shows
            // P4CHARSET.
            if (HasValue(m_settingInfoByKey[serverKey]))
            {
                m_charsetSettingKey = serverKey;
            }
        }
        for (const auto& [key, info] : m_settingInfoByKey)
        {
            ApplyValueToControl(GetControlForSetting(key), info);
        }
        // Enabling the dialog does not enable fields that were disabled one by one, so overridden
        // values stay locked.
        setEnabled(true);
    }

    void PerforceSettings::on_workOnlineCheckbox_toggled(bool newState)
    {
        QLineEdit* fields[] = { m_form->m_workspace, m_form->m_user, m_form->m_server, m_form->m_charset };
        for (QLineEdit* field : fields)
        {
            // Done in both directions: going online, the fields stay locked until the retrieval
            // decides which of them may be edited.
            field->setEnabled(false);
        }
        if (newState)
        {
            // Runs from the event loop, so neither the constructor nor the toggle blocks on the
            // wait. With the dialog as context object, the call is dropped if the dialog is
            // destroyed first.
            QTimer::singleShot(0, this, &PerforceSettings::RetrieveSettings);
            return;
        }
        for (QLineEdit* field : fields)
        {
            // This placeholder cannot be sent as a value, because Apply returns before any write
            // while the switch is off.
            field->setText(tr("(offline)"));
        }
    }

    void PerforceSettings::Apply()
    {
        const bool online = m_form->m_workOnline->isChecked();
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableSourceControl, online);
        if (!online)
        {
            return;
        }
        const VQStd::string charsetKey = m_charsetSettingKey;
        const QPointer<PerforceSettings> self(this);
        for (const VQStd::string& key : { VQStd::string("P4USER"), VQStd::string("P4PORT"), VQStd::string("P4CLIENT"), charsetKey })
        {
            // The result is ignored on purpose of the loop: an unchanged or refused setting does
            // not stop the ones after it. False can also mean that the dialog is gone, hence the
            // separate check of the pointer.
            ApplySetting(key);
            if (!self)
            {
                return;
            }
        }
    }

    bool PerforceSettings::ApplySetting(const VQStd::string& key)
    {
        const SourceControlSettingInfo& entry = m_settingInfoByKey[key];
        if (!MayChange(entry))
        {
            return false;
        }
        QLineEdit* control = GetControlForSetting(key);
        if (!control)
        {
            return false;
        }
        const VQStd::string value = control->text().toUtf8().constData();
        // An empty field is not sent, so clearing a field leaves the stored setting as it was.
        if (value.empty() || value == entry.m_value)
        {
            return false;
        }
        VQStd::string writtenKey = key;
        if (key == m_charsetSettingKey && key != CharsetKey)
        {
            // The key is rebuilt from the server field as it reads now. If the server was edited
            // from "a:1666" to "b:1666", a changed charset goes to "P4_b:1666_CHARSET". The member
            // follows, so that the new key still leads to the charset field.
            writtenKey = ServerCharsetKey(m_form->m_server->text());
            m_charsetSettingKey = writtenKey;
        }
        // Three states: empty while waiting, false when the guard fired or another value came
        // back, true only when the answer repeats the sent value exactly.
        auto received = std::make_shared<std::optional<bool>>();
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::SetConnectionSetting, writtenKey.c_str(), value.c_str(),
            [received, value, guard = std::make_shared<UnansweredGuard>([received]() { *received = false; })](const SourceControlSettingInfo& info)
            {
                guard->Answered();
                *received = info.m_value == value;
            });
        if (!ShowAndWait(tr("Applying settings"), [received]() { return received->has_value(); }))
        {
            return false;
        }
        // The dialog was closed with Ok before the writes: without a word the typed value would pass for the one in use.
        if (!received->value_or(false))
        {
            // A timeout ends here too, because an optional that is still empty counts as false.
            VQ_PERFORCE_WARNING("The Perforce setting %s was not written: the provider did not take the new value.", writtenKey.c_str());
            return false;
        }
        return true;
    }
} // namespace VqToolsFramework
