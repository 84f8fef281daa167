/*
 * Splits a keyboard into a device, which owns the key channels and answers requests, and an
 * abstract Implementation, which gathers raw input for one platform. The device calls down into
 * the implementation for ticks, connection state and text entry; the implementation calls back
 * through its reference to the device to change channels and send text. The device can exist
 * before, after and without an implementation, so each forwarded call tests for one first.
 * Replacing or destroying either half from inside a tick is handled by a ticking flag and a
 * waiting slot for the replacement.
 */
#pragma once
// The physical keyboard: one digital channel per key (112), all sharing one
// record of the modifier keys that are down, so that every keyboard event tells
// Alt, Ctrl, Shift and Super. It answers text-entry requests at its device id
// and, through its platform implementation, sends typed text to text listeners.
//
// The platform half is made by the factory registered through VQ::Interface;
// none is part of this program, so here the keyboard exists unsupported and its
// channels change only when something else drives them.

#include <VqFramework/Input/Buses/InputDeviceImplementationRequest.h>
#include <VqFramework/Input/Buses/InputTextEntryRequestBus.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <VqCore/Interface/Interface.h>

#include <array>

namespace VqFramework
{
    //! The modifier bit a key channel carries; 0 for every channel but the eight modifier keys.
    ModifierKeyMask GetCorrespondingModifierKeyMask(const InputChannelId& channelId);

    // Two request buses meet here: the base connects the device request bus in its constructor,
    // while the text-entry address is claimed at the end of this class's constructor and released
    // early in its destructor.
    class InputDeviceKeyboard
        : public InputDevice
        , public InputTextEntryRequestBus::Handler
    {
    public:
        // Index 0, the first keyboard. Comparing an id with this one by == also compares the
        // index, so a keyboard of index 1 is not equal to it although IsKeyboardDevice accepts
        // both.
        static constexpr InputDeviceId Id{ "keyboard" };
        //! Any index: only the name decides.
        static bool IsKeyboardDevice(const InputDeviceId& inputDeviceId) { return inputDeviceId.GetNameCrc32() == Id.GetNameCrc32(); }

        // Holds only static ids. A new key needs both a constant and an entry in All: the
        // constructor walks All, so an id missing there gets no channel, and raw events queued
        // under it have no channel to go to.
        struct Key
        {
            // The digits of the main block. The number pad has channels of its own (NumPad0 to
            // NumPad9), so a binding meant for either 5 must name both.
            static constexpr InputChannelId Alphanumeric0{ "keyboard_key_alphanumeric_0" };
            static constexpr InputChannelId Alphanumeric1{ "keyboard_key_alphanumeric_1" };
            static constexpr InputChannelId Alphanumeric2{ "keyboard_key_alphanumeric_2" };
            static constexpr InputChannelId Alphanumeric3{ "keyboard_key_alphanumeric_3" };
            static constexpr InputChannelId Alphanumeric4{ "keyboard_key_alphanumeric_4" };
            static constexpr InputChannelId Alphanumeric5{ "keyboard_key_alphanumeric_5" };
            static constexpr InputChannelId Alphanumeric6{ "keyboard_key_alphanumeric_6" };
            static constexpr InputChannelId Alphanumeric7{ "keyboard_key_alphanumeric_7" };
            static constexpr InputChannelId Alphanumeric8{ "keyboard_key_alphanumeric_8" };
            static constexpr InputChannelId Alphanumeric9{ "keyboard_key_alphanumeric_9" };
            // These name keys, not characters: typed characters arrive separately as text events,
            // and the text for a key is asked for through GetPhysicalKeyOrButtonText.
            static constexpr InputChannelId AlphanumericA{ "keyboard_key_alphanumeric_A" };
            static constexpr InputChannelId AlphanumericB{ "keyboard_key_alphanumeric_B" };
            static constexpr InputChannelId AlphanumericC{ "keyboard_key_alphanumeric_C" };
            static constexpr InputChannelId AlphanumericD{ "keyboard_key_alphanumeric_D" };
            static constexpr InputChannelId AlphanumericE{ "keyboard_key_alphanumeric_E" };
            static constexpr InputChannelId AlphanumericF{ "keyboard_key_alphanumeric_F" };
            static constexpr InputChannelId AlphanumericG{ "keyboard_key_alphanumeric_G" };
            static constexpr InputChannelId AlphanumericH{ "keyboard_key_alphanumeric_H" };
            static constexpr InputChannelId AlphanumericI{ "keyboard_key_alphanumeric_I" };
            static constexpr InputChannelId AlphanumericJ{ "keyboard_key_alphanumeric_J" };
            static constexpr InputChannelId AlphanumericK{ "keyboard_key_alphanumeric_K" };
            static constexpr InputChannelId AlphanumericL{ "keyboard_key_alphanumeric_L" };
            static constexpr InputChannelId AlphanumericM{ "keyboard_key_alphanumeric_M" };
            static constexpr InputChannelId AlphanumericN{ "keyboard_key_alphanumeric_N" };
            static constexpr InputChannelId AlphanumericO{ "keyboard_key_alphanumeric_O" };
            static constexpr InputChannelId AlphanumericP{ "keyboard_key_alphanumeric_P" };
            static constexpr InputChannelId AlphanumericQ{ "keyboard_key_alphanumeric_Q" };
            static constexpr InputChannelId AlphanumericR{ "keyboard_key_alphanumeric_R" };
            static constexpr InputChannelId AlphanumericS{ "keyboard_key_alphanumeric_S" };
            static constexpr InputChannelId AlphanumericT{ "keyboard_key_alphanumeric_T" };
            static constexpr InputChannelId AlphanumericU{ "keyboard_key_alphanumeric_U" };
            static constexpr InputChannelId AlphanumericV{ "keyboard_key_alphanumeric_V" };
            static constexpr InputChannelId AlphanumericW{ "keyboard_key_alphanumeric_W" };
            static constexpr InputChannelId AlphanumericX{ "keyboard_key_alphanumeric_X" };
            static constexpr InputChannelId AlphanumericY{ "keyboard_key_alphanumeric_Y" };
            static constexpr InputChannelId AlphanumericZ{ "keyboard_key_alphanumeric_Z" };
            static constexpr InputChannelId EditBackspace{ "keyboard_key_edit_backspace" };
            // An ordinary key channel. It has no modifier bit, so the shared modifier record does
            // not tell whether the lock is on.
            static constexpr InputChannelId EditCapsLock{ "keyboard_key_edit_capslock" };
            // Separate from NumPadEnter; code that wants either Enter key must listen to both.
            static constexpr InputChannelId EditEnter{ "keyboard_key_edit_enter" };
            static constexpr InputChannelId EditSpace{ "keyboard_key_edit_space" };
            static constexpr InputChannelId EditTab{ "keyboard_key_edit_tab" };
            static constexpr InputChannelId Escape{ "keyboard_key_escape" };
            // The number always has two digits in the id text: F1 is spelled F01, and a name built
            // without the zero would not match.
            static constexpr InputChannelId Function01{ "keyboard_key_function_F01" };
            static constexpr InputChannelId Function02{ "keyboard_key_function_F02" };
            static constexpr InputChannelId Function03{ "keyboard_key_function_F03" };
            static constexpr InputChannelId Function04{ "keyboard_key_function_F04" };
            static constexpr InputChannelId Function05{ "keyboard_key_function_F05" };
            static constexpr InputChannelId Function06{ "keyboard_key_function_F06" };
            static constexpr InputChannelId Function07{ "keyboard_key_function_F07" };
            static constexpr InputChannelId Function08{ "keyboard_key_function_F08" };
            static constexpr InputChannelId Function09{ "keyboard_key_function_F09" };
            static constexpr InputChannelId Function10{ "keyboard_key_function_F10" };
            static constexpr InputChannelId Function11{ "keyboard_key_function_F11" };
            static constexpr InputChannelId Function12{ "keyboard_key_function_F12" };
            static constexpr InputChannelId Function13{ "keyboard_key_function_F13" };
            static constexpr InputChannelId Function14{ "keyboard_key_function_F14" };
            static constexpr InputChannelId Function15{ "keyboard_key_function_F15" };
            static constexpr InputChannelId Function16{ "keyboard_key_function_F16" };
            static constexpr InputChannelId Function17{ "keyboard_key_function_F17" };
            static constexpr InputChannelId Function18{ "keyboard_key_function_F18" };
            static constexpr InputChannelId Function19{ "keyboard_key_function_F19" };
            static constexpr InputChannelId Function20{ "keyboard_key_function_F20" };
            // These eight are the ids listed in GetCorrespondingModifierKeyMask. Left and right
            // have separate bits, so a test for Shift of either side has to cover ShiftL and
            // ShiftR.
            static constexpr InputChannelId ModifierAltL{ "keyboard_key_modifier_alt_l" };
            static constexpr InputChannelId ModifierAltR{ "keyboard_key_modifier_alt_r" };
            static constexpr InputChannelId ModifierCtrlL{ "keyboard_key_modifier_ctrl_l" };
            static constexpr InputChannelId ModifierCtrlR{ "keyboard_key_modifier_ctrl_r" };
            static constexpr InputChannelId ModifierShiftL{ "keyboard_key_modifier_shift_l" };
            static constexpr InputChannelId ModifierShiftR{ "keyboard_key_modifier_shift_r" };
            static constexpr InputChannelId ModifierSuperL{ "keyboard_key_modifier_super_l" };
            static constexpr InputChannelId ModifierSuperR{ "keyboard_key_modifier_super_r" };
            static constexpr InputChannelId NavigationArrowDown{ "keyboard_key_navigation_arrow_down" };
            static constexpr InputChannelId NavigationArrowLeft{ "keyboard_key_navigation_arrow_left" };
            static constexpr InputChannelId NavigationArrowRight{ "keyboard_key_navigation_arrow_right" };
            static constexpr InputChannelId NavigationArrowUp{ "keyboard_key_navigation_arrow_up" };
            static constexpr InputChannelId NavigationDelete{ "keyboard_key_navigation_delete" };
            static constexpr InputChannelId NavigationEnd{ "keyboard_key_navigation_end" };
            static constexpr InputChannelId NavigationHome{ "keyboard_key_navigation_home" };
            static constexpr InputChannelId NavigationInsert{ "keyboard_key_navigation_insert" };
            static constexpr InputChannelId NavigationPageDown{ "keyboard_key_navigation_page_down" };
            static constexpr InputChannelId NavigationPageUp{ "keyboard_key_navigation_page_up" };
            // Like EditCapsLock, a key without a modifier bit.
            static constexpr InputChannelId NumLock{ "keyboard_key_num_lock" };
            static constexpr InputChannelId NumPad0{ "keyboard_key_numpad_0" };
            static constexpr InputChannelId NumPad1{ "keyboard_key_numpad_1" };
            static constexpr InputChannelId NumPad2{ "keyboard_key_numpad_2" };
            static constexpr InputChannelId NumPad3{ "keyboard_key_numpad_3" };
            static constexpr InputChannelId NumPad4{ "keyboard_key_numpad_4" };
            static constexpr InputChannelId NumPad5{ "keyboard_key_numpad_5" };
            static constexpr InputChannelId NumPad6{ "keyboard_key_numpad_6" };
            static constexpr InputChannelId NumPad7{ "keyboard_key_numpad_7" };
            static constexpr InputChannelId NumPad8{ "keyboard_key_numpad_8" };
            static constexpr InputChannelId NumPad9{ "keyboard_key_numpad_9" };
            static constexpr InputChannelId NumPadAdd{ "keyboard_key_numpad_add" };
            static constexpr InputChannelId NumPadDecimal{ "keyboard_key_numpad_decimal" };
            static constexpr InputChannelId NumPadDivide{ "keyboard_key_numpad_divide" };
            static constexpr InputChannelId NumPadEnter{ "keyboard_key_numpad_enter" };
            static constexpr InputChannelId NumPadMultiply{ "keyboard_key_numpad_multiply" };
            static constexpr InputChannelId NumPadSubtract{ "keyboard_key_numpad_subtract" };
            static constexpr InputChannelId PunctuationApostrophe{ "keyboard_key_punctuation_apostrophe" };
            static constexpr InputChannelId PunctuationBackslash{ "keyboard_key_punctuation_backslash" };
            static constexpr InputChannelId PunctuationBracketL{ "keyboard_key_punctuation_bracket_l" };
            static constexpr InputChannelId PunctuationBracketR{ "keyboard_key_punctuation_bracket_r" };
            static constexpr InputChannelId PunctuationComma{ "keyboard_key_punctuation_comma" };
            static constexpr InputChannelId PunctuationEquals{ "keyboard_key_punctuation_equals" };
            static constexpr InputChannelId PunctuationHyphen{ "keyboard_key_punctuation_hyphen" };
            static constexpr InputChannelId PunctuationPeriod{ "keyboard_key_punctuation_period" };
            static constexpr InputChannelId PunctuationSemicolon{ "keyboard_key_punctuation_semicolon" };
            static constexpr InputChannelId PunctuationSlash{ "keyboard_key_punctuation_slash" };
            static constexpr InputChannelId PunctuationTilde{ "keyboard_key_punctuation_tilde" };
            static constexpr InputChannelId SupplementaryISO{ "keyboard_key_supplementary_iso" };
            // The id says Windows, but the channels of this group are created on every platform,
            // since All does not depend on one.
            static constexpr InputChannelId WindowsSystemPause{ "keyboard_key_windows_system_pause" };
            static constexpr InputChannelId WindowsSystemPrint{ "keyboard_key_windows_system_print" };
            static constexpr InputChannelId WindowsSystemScrollLock{ "keyboard_key_windows_system_scroll_lock" };

            // The source for channel creation and for the reflected constants. The count is the
            // sum of the groups: 36 letters and digits, 5 edit keys, Escape, 20 function keys, 8
            // modifiers, 10 navigation keys, NumLock, 16 number pad keys, 11 punctuation keys, the
            // ISO key and 3 system keys make 112. An entry more without raising the count does not
            // compile. Each id may stand here only once: a second one would make the constructor
            // overwrite the first channel's pointer in both maps, and the destructor would never
            // delete that channel.
            static constexpr std::array<InputChannelId, 112> All{ {
                Alphanumeric0,
                Alphanumeric1,
                Alphanumeric2,
                Alphanumeric3,
                Alphanumeric4,
                Alphanumeric5,
                Alphanumeric6,
                Alphanumeric7,
                Alphanumeric8,
                Alphanumeric9,
                AlphanumericA,
                AlphanumericB,
                AlphanumericC,
                AlphanumericD,
                AlphanumericE,
                AlphanumericF,
                AlphanumericG,
                AlphanumericH,
                AlphanumericI,
                AlphanumericJ,
                AlphanumericK,
                AlphanumericL,
                AlphanumericM,
                AlphanumericN,
                AlphanumericO,
                AlphanumericP,
                AlphanumericQ,
                AlphanumericR,
                AlphanumericS,
                AlphanumericT,
                AlphanumericU,
                AlphanumericV,
                AlphanumericW,
                AlphanumericX,
                AlphanumericY,
                AlphanumericZ,
                EditBackspace,
                EditCapsLock,
                EditEnter,
                EditSpace,
                EditTab,
                Escape,
                Function01,
                Function02,
                Function03,
                Function04,
                Function05,
                Function06,
                Function07,
                Function08,
                Function09,
                Function10,
                Function11,
                Function12,
                Function13,
                Function14,
                Function15,
                Function16,
                Function17,
                Function18,
                Function19,
                Function20,
                ModifierAltL,
                ModifierAltR,
                ModifierCtrlL,
                ModifierCtrlR,
                ModifierShiftL,
                ModifierShiftR,
                ModifierSuperL,
                ModifierSuperR,
                NavigationArrowDown,
                NavigationArrowLeft,
                NavigationArrowRight,
                NavigationArrowUp,
                NavigationDelete,
                NavigationEnd,
                NavigationHome,
                NavigationInsert,
                NavigationPageDown,
                NavigationPageUp,
                NumLock,
                NumPad0,
                NumPad1,
                NumPad2,
                NumPad3,
                NumPad4,
                NumPad5,
                NumPad6,
                NumPad7,
                NumPad8,
                NumPad9,
                NumPadAdd,
                NumPadDecimal,
                NumPadDivide,
                NumPadEnter,
                NumPadMultiply,
                NumPadSubtract,
                PunctuationApostrophe,
                PunctuationBackslash,
                PunctuationBracketL,
                PunctuationBracketR,
                PunctuationComma,
                PunctuationEquals,
                PunctuationHyphen,
                PunctuationPeriod,
                PunctuationSemicolon,
                PunctuationSlash,
                PunctuationTilde,
                SupplementaryISO,
                WindowsSystemPause,
                WindowsSystemPrint,
                WindowsSystemScrollLock
            } };
        };

        //! The platform half: per-key raw event queues and a text queue, applied on each tick.
        class Implementation
        {
        public:
            // Runs inside the device's constructor when a factory makes the implementation. The
            // channels exist by then, but the device does not hold the implementation yet, so it
            // still reports itself unsupported and its text-entry address is not claimed.
            explicit Implementation(InputDeviceKeyboard& inputDevice)
                : m_inputDevice(inputDevice)
            {
            }
            // An implementation is bound to one device and holds that device's pending input, so
            // it is not copied.
            Implementation(const Implementation&) = delete;
            Implementation& operator=(const Implementation&) = delete;
            // The device deletes platform classes through a pointer to this base.
            virtual ~Implementation() = default;

            // The same answer as the device gives without an implementation. A platform that knows
            // which user holds the keyboard overrides it, and the device then reports that user.
            virtual VQ::u32 GetAssignedLocalUserId() const { return m_inputDevice.GetInputDeviceId().GetIndex(); }
            // Reached through the device, which answers false by itself when there is no
            // implementation.
            virtual bool IsConnected() const = 0;
            virtual bool HasTextEntryStarted() const = 0;
            // The options arrive by reference from the text-entry request; an implementation that
            // needs them after the call has to keep a copy.
            virtual void TextEntryStart(const InputTextEntryRequests::VirtualKeyboardOptions& options) = 0;
            virtual void TextEntryStop() = 0;
            //! Queues what the platform reported, then calls ProcessRawEventQueues.
            virtual void TickInputDevice() = 0;
            // By default there is no text for a key, and the caller's string keeps what it held. A
            // caller can therefore fill in a fallback before asking.
            virtual void GetPhysicalKeyOrButtonText(const InputChannelId& inputChannelId, VQStd::string& o_keyOrButtonText) const
            {
                VQ_UNUSED(inputChannelId);
                VQ_UNUSED(o_keyOrButtonText);
            }

        protected:
            //! The id is checked when the queues are drained, not here.
            void QueueRawKeyEvent(const InputChannelId& inputChannelId, bool rawKeyState);
            // Each queued string becomes one text event, in the order queued. If the platform
            // queues A down and then the text "a", listeners still get "a" first and the A channel
            // changes afterwards.
            void QueueRawTextEvent(const VQStd::string& textUTF8);
            //! All queued text reaches the text listeners before any key changes state.
            void ProcessRawEventQueues();
            //! Every key to idle; the queues are kept.
            void ResetInputChannelStates();

            // The device owns this object and outlives it in normal use: its destructor resets the
            // implementation before it deletes the channels.
            InputDeviceKeyboard& m_inputDevice;

        private:
            // One list of states per key, true for down, oldest first. The order between different
            // keys is not recorded: A down followed by B down leaves one entry in each of two
            // lists, so nothing may rely on A being applied before B.
            VQStd::unordered_map<InputChannelId, VQStd::vector<bool>> m_rawKeyEventQueuesById;
            // Emptied by swapping it into a local list before the first broadcast. Text queued by
            // a listener during those broadcasts therefore lands in the fresh list and cannot
            // lengthen the running loop.
            VQStd::vector<VQStd::string> m_rawTextEventQueue;
        };

        // Lets a platform supply its Implementation without the device knowing the concrete class.
        // A caller can also pass its own factory, or null, to the device constructor in place of
        // the registered one.
        class ImplementationFactory
        {
        public:
            VQ_RTTI(ImplementationFactory, "{D8056402-DD8B-4C79-8C8D-A6BD9821AB61}")
            virtual ~ImplementationFactory() = default;
            // Called once per device, from its constructor, with all channels in place. Ownership
            // passes to the device; a null result is accepted and leaves the keyboard unsupported,
            // as if there were no factory.
            virtual VQStd::unique_ptr<Implementation> Create(InputDeviceKeyboard& inputDevice) = 0;
        };

        VQ_RTTI(InputDeviceKeyboard, "{CFD40F74-81DF-40B1-995B-F7142E6B1259}", InputDevice)
        VQ_CLASS_ALLOCATOR(InputDeviceKeyboard, VQ::SystemAllocator)

        explicit InputDeviceKeyboard(
            const InputDeviceId& inputDeviceId = Id, ImplementationFactory* implementationFactory = VQ::Interface<ImplementationFactory>::Get());
        // May run inside the device's own tick or one of its broadcasts, when a listener lets the
        // device go. The ticking flag here and the broadcast flag in the base tell those loops to
        // stop.
        ~InputDeviceKeyboard() override;

        void GetPhysicalKeyOrButtonText(const InputChannelId& inputChannelId, VQStd::string& o_keyOrButtonText) const override;
        // Arrives through the device request bus. Listeners run inside it, so a caller must not
        // assume that the device still exists afterwards.
        void TickInputDevice() override;
        VQ::u32 GetAssignedLocalUserId() const override;
        // Empty while the destructor deletes the channels, so a listener to their last events
        // finds no half-destroyed channel here.
        const InputChannelByIdMap& GetInputChannelsById() const override { return m_channelsById; }
        // Depends only on whether an implementation is held, so the answer can change during the
        // device's life through SetImplementation.
        bool IsSupported() const override { return m_implementation != nullptr; }
        bool IsConnected() const override { return m_implementation && m_implementation->IsConnected(); }

        // False both when no text entry is under way and when nothing could carry it out.
        // TextEntryStart does nothing in the second case, so this is the way to learn whether a
        // start took effect.
        bool HasTextEntryStarted() const override { return m_implementation && m_implementation->HasTextEntryStarted(); }
        void TextEntryStart(const VirtualKeyboardOptions& options) override;
        void TextEntryStop() override;

        //! Replaces the platform half; the old one is destroyed.
        //! During the implementation's own tick the replacement waits until that tick is over.
        void SetImplementation(VQStd::unique_ptr<Implementation> implementation)
        {
            // The helper gets both slots and the ticking flag: destroying the old implementation
            // while one of its own functions is still running would leave that function working on
            // a dead object.
            Internal::ReplaceImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation, std::move(implementation));
        }
        // Borrowed, and null without an implementation. The pointer ends with the next replacement
        // or with the device, so it should be fetched again rather than stored.
        Implementation* GetImplementation() const { return m_implementation.get(); }

        // Hides the base's static function of the same name and does not override it: the class
        // named in the call decides which one runs.
        static void Reflect(VQ::ReflectContext* context);

    private:
        using KeyChannelByIdMap = VQStd::unordered_map<InputChannelId, InputChannelDigitalWithSharedModifierKeyStates*>;

        // Created before any channel and handed to all 112. This is how an event of the A key can
        // tell that ShiftL is down, although the two keys are separate channels.
        VQStd::shared_ptr<ModifierKeyStates> m_modifierKeyStates;
        // The channels as the base class and outside callers see them. It does not own them and is
        // cleared first on destruction.
        InputChannelByIdMap m_channelsById;
        // The same channels by their concrete type, for applying raw key states. The destructor
        // deletes through this map, so an entry must not be removed without deleting its channel.
        KeyChannelByIdMap m_keyChannelsById;
        // Null means unsupported; the forwarding functions test it on each call because it can
        // change at run time.
        VQStd::unique_ptr<Implementation> m_implementation;
        // Used while the current implementation is ticking. One still waiting when the device is
        // destroyed goes with the members, after the destructor body, and finds both channel maps
        // empty.
        VQStd::unique_ptr<Implementation> m_replacementImplementation;
        // Shared by the tick, the replacement and the destructor: the latter two use it to learn
        // whether they were called from inside the implementation's tick.
        bool m_tickingImplementation = false;
        // Declared last, so it is constructed after the other members and destroyed before them.
        InputDeviceImplementationRequestHandler<InputDeviceKeyboard> m_implementationRequestHandler;
    };
} // namespace VqFramework
