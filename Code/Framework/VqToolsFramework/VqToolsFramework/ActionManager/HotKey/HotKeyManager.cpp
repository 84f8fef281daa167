/*
 * Keeps the hot key text recorded for each action and ties widgets to the event filter of their
 * action context. The action manager is looked up again for each request and supplies both the
 * watchers and the EditorAction objects. Setting or removing a hot key first checks the action and
 * the text, then changes the map, then the action, so a rejected request leaves both as they were.
 */
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>

#include <VqToolsFramework/ActionManager/Action/ActionContextWidgetWatcher.h>
#include <VqToolsFramework/ActionManager/Action/EditorAction.h>
#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QKeySequence>
#include <QVariant>
#include <QWidget>

namespace VqToolsFramework
{
    namespace
    {
        using Result = HotKeyManagerOperationResult;

        //! Qt reads at most this many chords of a text and ignores the rest.
        constexpr int MaxChords = 4;

        //! Qt turns a chord it cannot read into Qt::Key_unknown and keeps the chords around it, and it drops
        //! every chord after the fourth; either way the shortcut would not be the one the text asks for. So
        //! the text is cut into chords by Qt's own rule (a comma, with one blank after it, ends a chord unless
        //! it is the last character or follows a comma) and every chord must read as one known key.
        bool IsValidHotKey(const VQStd::string& hotKey)
        {
            // Empty text never enters the loop and counts as valid.
            QString rest = QString::fromUtf8(hotKey.c_str());
            int chords = 0;
            while (!rest.isEmpty())
            {
                int end = rest.indexOf(QLatin1Char(','));
                int blank = 0;
                if (end == rest.size() - 1)
                {
                    // A comma at the very end is a key, not a separator: "Ctrl+," stays one chord.
                    end = -1;
                }
                else if (end != -1)
                {
                    if (rest.at(end + 1) == QLatin1Char(','))
                    {
                        // Of two commas in a row the first is the key and the second the
                        // separator, so "Ctrl+,,A" gives "Ctrl+," and "A".
                        ++end;
                    }
                    // The bound is tested again because the step above may have moved end to the
                    // last character.
                    if (end + 1 < rest.size() && rest.at(end + 1) == QLatin1Char(' '))
                    {
                        blank = 1;
                        ++end;
                    }
                }
                // In "Ctrl+K, Ctrl+C" the comma is at 6 and the blank moves end to 7, so the chord
                // is left(6), "Ctrl+K", and the rest is mid(8), "Ctrl+C".
                const QString chord = end == -1 ? rest : rest.left(end - blank);
                rest = end == -1 ? QString() : rest.mid(end + 1);
                const QKeySequence key(chord, QKeySequence::NativeText);
                // The count is tested before key[0] is read, since an empty chord, as in ", A",
                // holds no key. A fifth chord fails even if it is readable.
                if (++chords > MaxChords || key.count() != 1 || key[0] == Qt::Key_unknown)
                {
                    return false;
                }
            }
            return true;
        }

        // The format must hold exactly two %s, filled in argument order; the callers pass the hot
        // key first and the action second.
        Result Fail(const char* format, const VQStd::string& first, const VQStd::string& second)
        {
            return Result::Failure(VQStd::string::format(format, first.c_str(), second.c_str()));
        }
    } // namespace

    // Looked up on each call rather than stored, so callers test for null every time.
    ActionManagerInterface* HotKeyManager::Actions()
    {
        return VQ::Interface<ActionManagerInterface>::Get();
    }

    ActionManagerInternalInterface* HotKeyManager::ActionsInternal()
    {
        return VQ::Interface<ActionManagerInternalInterface>::Get();
    }

    HotKeyManager::HotKeyManager()
    {
        // Both action manager interfaces are expected to be registered before this object is
        // built.
        VQ_Assert(VQ::Interface<ActionManagerInterface>::Get(), "HotKeyManager - Could not retrieve instance of ActionManagerInterface");
        VQ_Assert(VQ::Interface<ActionManagerInternalInterface>::Get(), "HotKeyManager - Could not retrieve instance of ActionManagerInternalInterface");
        VQ::Interface<HotKeyManagerInterface>::Register(this);
    }

    HotKeyManager::~HotKeyManager()
    {
        // Withdraws the pointer so that later lookups do not return a destroyed manager.
        VQ::Interface<HotKeyManagerInterface>::Unregister(this);
    }

    HotKeyManagerOperationResult HotKeyManager::AssignWidgetToActionContext(const VQStd::string& contextIdentifier, QWidget* widget)
    {
        QObject* watcher =
            ActionsInternal() ? ActionsInternal()->GetActionContextWidgetWatcher(contextIdentifier) : nullptr;
        if (watcher == nullptr)
        {
            return Result::Failure(VQStd::string::format(
                "HotKey Manager - Could not assign widget to action context \"%s\" - action context widget watcher could not be found.",
                contextIdentifier.c_str()));
        }
        // The widget must not be null. The property records which context it belongs to, and the
        // filter lets that context's watcher see its events. Qt keeps a filter object once per
        // widget, so assigning the same context again does not deliver events twice.
        widget->setProperty(ActionContextWidgetIdentifierProperty, QString::fromUtf8(contextIdentifier.c_str()));
        widget->installEventFilter(watcher);
        return Result::Success();
    }

    HotKeyManagerOperationResult HotKeyManager::RemoveWidgetFromActionContext(const VQStd::string& contextIdentifier, QWidget* widget)
    {
        QObject* watcher =
            ActionsInternal() ? ActionsInternal()->GetActionContextWidgetWatcher(contextIdentifier) : nullptr;
        if (watcher == nullptr)
        {
            return Result::Failure(VQStd::string::format(
                "HotKey Manager - Could not remove widget from action context \"%s\" - action context widget watcher could not be found.",
                contextIdentifier.c_str()));
        }
        // Setting an invalid QVariant removes a dynamic property in Qt. Removing a filter that was
        // not installed is ignored, so a widget outside the context still gives success.
        widget->setProperty(ActionContextWidgetIdentifierProperty, QVariant());
        widget->removeEventFilter(watcher);
        return Result::Success();
    }

    HotKeyManagerOperationResult HotKeyManager::SetActionHotKey(const VQStd::string& actionIdentifier, const VQStd::string& hotKey)
    {
        if (Actions() == nullptr || !Actions()->IsActionRegistered(actionIdentifier))
        {
            return Fail("HotKey Manager - Could not set hotkey \"%s\" to action \"%s\" - action could not be found.", hotKey, actionIdentifier);
        }
        if (!IsValidHotKey(hotKey))
        {
            return Fail("HotKey Manager - Could not set hotkey \"%s\" to action \"%s\" - hotkey not valid.", hotKey, actionIdentifier);
        }
        // One text is kept per action, so a new hot key replaces the earlier one.
        m_hotKeyMapping.m_actionToHotKeyMap[actionIdentifier] = hotKey;
        if (EditorAction* action = ActionsInternal() ? ActionsInternal()->GetEditorAction(actionIdentifier) : nullptr)
        {
            action->SetHotKey(hotKey);
        }
        return Result::Success();
    }

    HotKeyManagerOperationResult HotKeyManager::RemoveActionHotKey(const VQStd::string& actionIdentifier, const VQStd::string& hotKey)
    {
        if (Actions() == nullptr || !Actions()->IsActionRegistered(actionIdentifier))
        {
            return Fail("HotKey Manager - Could not remove hotkey \"%s\" from action \"%s\" - action could not be found.", hotKey,
                        actionIdentifier);
        }
        if (!IsValidHotKey(hotKey))
        {
            return Fail("HotKey Manager - Could not remove hotkey \"%s\" from action \"%s\" - hotkey not valid.", hotKey, actionIdentifier);
        }
        // Erased by action identifier alone, as there is at most one entry; having none is not an
        // error.
        m_hotKeyMapping.m_actionToHotKeyMap.erase(actionIdentifier);
        if (EditorAction* action = ActionsInternal() ? ActionsInternal()->GetEditorAction(actionIdentifier) : nullptr)
        {
            // Empty text takes the place of the former hot key on the action itself.
            action->SetHotKey(VQStd::string());
        }
        return Result::Success();
    }

    void HotKeyManager::Reset()
    {
        // Only the recorded texts are dropped; the EditorAction objects are not touched here.
        m_hotKeyMapping.m_actionToHotKeyMap.clear();
    }
} // namespace VqToolsFramework
