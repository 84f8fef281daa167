/*
 * Owns the transparent window that floats over the render widget and the elements shown in it, and
 * keeps both in place. Adding a cluster, switcher or text field wraps the model in a widget,
 * stores it under a new id, writes that id back to the model and anchors the widget; later calls
 * find the widget by that id. InitializeUiOverlay sets up the window first, and Update has to run
 * repeatedly to move world-space elements and refit the window and its mask. Elements and the
 * display itself may be ended from inside a click, so their release can be put off until it is
 * over.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiDisplay.h>

#include <VqToolsFramework/ViewportUi/ViewportUiInputScope.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/ViewportUi/ViewportUiCluster.h>
#include <VqToolsFramework/ViewportUi/ViewportUiSwitcher.h>
#include <VqToolsFramework/ViewportUi/ViewportUiTextField.h>

#include <VqFramework/Viewport/ViewportScreen.h>

#include <VqCore/Debug/Report.h>

#include <QCoreApplication>
#include <QIcon>
#include <QRegion>

namespace VqToolsFramework::ViewportUi::Internal
{
    namespace
    {
        constexpr const char* BorderColor = "#4A90E2";
        constexpr int BorderWidth = 5;
        constexpr int TopBorderWidth = 25;
        constexpr int TitleHeight = 25;
        constexpr int BackButtonIconSize = 20;
        constexpr const char* BackButtonIconPath = ":/stylesheet/img/UI20/toolbar/%1";
        constexpr const char* BackButtonIcon = "X_axis.svg";

        // Room the anchored widgets leave for the border, and for the ImGui menu bar across the top.
        constexpr int PlainMargin = 5;
        // Each is the border's width on that side plus PlainMargin: 5 + 5 = 10 for the sides and
        // the bottom, 25 + 5 = 30 for the top. A change to a border width needs the same change
        // here.
        constexpr int BorderedMargin = 10;
        constexpr int BorderedTopMargin = 30;
        constexpr int ImGuiMenuHeight = 20;
    } // namespace

    namespace
    {
        //! Holds the widget of a removed element until its deferred deletion (or the display) lets it go.
        class RemovedViewportUiElement : public QObject
        {
        public:
            RemovedViewportUiElement(std::shared_ptr<QWidget> widget, QObject* parent)
                : QObject(parent)
                , m_widget(std::move(widget))
            {
            }

        private:
            std::shared_ptr<QWidget> m_widget;
        };

        //! Holds a display whose back button is inside its click until its deferred deletion lets it go.
        class RemovedViewportUiDisplay : public QObject
        {
        public:
            explicit RemovedViewportUiDisplay(std::unique_ptr<ViewportUiDisplay> display)
                : m_display(std::move(display))
            {
            }

        private:
            std::unique_ptr<ViewportUiDisplay> m_display;
        };
    } // namespace

    ViewportUiElementInfo::ViewportUiElementInfo(std::shared_ptr<QWidget> widget, ViewportUiElementId id, bool anchored)
        : m_widget(std::move(widget))
        , m_viewportUiElementId(id)
        , m_anchored(anchored)
    {
    }

    Qt::Alignment GetQtAlignment(Alignment alignment)
    {
        switch (alignment)
        {
        case Alignment::TopRight:
            return Qt::AlignTop | Qt::AlignRight;
        case Alignment::TopLeft:
            return Qt::AlignTop | Qt::AlignLeft;
        case Alignment::BottomRight:
            return Qt::AlignBottom | Qt::AlignRight;
        case Alignment::BottomLeft:
            return Qt::AlignBottom | Qt::AlignLeft;
        case Alignment::Top:
            return Qt::AlignTop;
        case Alignment::Bottom:
            return Qt::AlignBottom;
        }
        // There is no default label, so a compiler can warn about an enumerator that is not
        // handled. A value outside the enumeration lands here and, where the assert does not stop
        // the program, is treated as Top.
        VQ_Assert(false, "Unhandled ViewportUI Alignment %d", static_cast<int>(alignment));
        return Qt::AlignTop;
    }

    void SetTransparentBackground(QWidget* widget)
    {
        widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->setAutoFillBackground(false);
    }

    // Numbering goes on from elementIdsHandedOut: with 7 passed in, the first element gets id 8,
    // so this display does not repeat the ids 1 to 7. The window stays unconfigured until
    // InitializeUiOverlay runs.
    ViewportUiDisplay::ViewportUiDisplay(QWidget* parent, QWidget* renderOverlay, VQ::u64 elementIdsHandedOut)
        : m_uiMainWindow(parent)
        , m_uiOverlay(parent)
        , m_fullScreenLayout(&m_uiOverlay)
        , m_uiOverlayLayout(nullptr)
        , m_componentModeBorderText(&m_uiOverlay)
        , m_viewportBorderBackButton(&m_uiOverlay)
        , m_renderOverlay(renderOverlay)
        , m_numViewportElements(elementIdsHandedOut)
    {
        VqFramework::ViewportImGuiNotificationBus::Handler::BusConnect();
    }

    ViewportUiDisplay::~ViewportUiDisplay()
    {
        VqFramework::ViewportImGuiNotificationBus::Handler::BusDisconnect();
        for (auto& [id, info] : m_viewportUiElements)
        {
            if (info.m_widget)
            {
                // Placed widgets are children of the overlay but owned by shared pointers.
                // Detaching them first keeps Qt from deleting, as a child, a widget that a shared
                // pointer will also delete.
                info.m_widget->setParent(nullptr);
                // The viewport may close from a click on one of its elements' buttons.
                KeepUntilInputIsOver(info.m_widget);
            }
        }
        m_viewportUiElements.clear();
    }

    void ViewportUiDisplay::InitializeUiOverlay()
    {
        m_uiMainWindow.setObjectName("ViewportUiWindow");
        SetTransparentBackground(&m_uiMainWindow);
        // A frameless tool window of its own rather than a child inside the render widget, which
        // is why its position is later given in global coordinates. Not accepting focus leaves the
        // keyboard with the window the user was working in.
        m_uiMainWindow.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        m_uiMainWindow.setVisible(false);

        m_uiOverlay.setObjectName("ViewportUiOverlay");
        m_uiMainWindow.setCentralWidget(&m_uiOverlay);
        // Window and overlay both start hidden; UpdateUiOverlayGeometry shows them once there is
        // something to show and the render widget is visible.
        m_uiOverlay.setVisible(false);

        m_fullScreenLayout.setSpacing(0);
        m_fullScreenLayout.setContentsMargins(0, 0, 0, 0);
        // The element layout, the title and the back button all share grid cell 0, 0, so they
        // overlap instead of dividing the overlay among them.
        m_fullScreenLayout.addLayout(&m_uiOverlayLayout, 0, 0, 1, 1);

        m_componentModeBorderText.setStyleSheet(QString("background-color: %1; border: none").arg(BorderColor));
        m_componentModeBorderText.setFixedHeight(TitleHeight);
        // Hidden explicitly, since showing the overlay would otherwise show this label too, and
        // GetViewportBorderVisible takes the label's state as the border's.
        m_componentModeBorderText.setVisible(false);
        m_fullScreenLayout.addWidget(&m_componentModeBorderText, 0, 0, Qt::AlignTop | Qt::AlignHCenter);

        m_viewportBorderBackButton.setAutoRaise(true);
        m_viewportBorderBackButton.setVisible(false);
        InitToolsFrameworkResources();
        m_viewportBorderBackButton.setIcon(QIcon(QString(BackButtonIconPath).arg(BackButtonIcon)));
        m_viewportBorderBackButton.setIconSize(QSize(BackButtonIconSize, BackButtonIconSize));
        QObject::connect(&m_viewportBorderBackButton, &QToolButton::clicked, [this] { OnBackButtonClicked(); });
        m_fullScreenLayout.addWidget(&m_viewportBorderBackButton, 0, 0, Qt::AlignTop | Qt::AlignRight);
    }

    ViewportUiElementId ViewportUiDisplay::AddViewportUiElement(std::shared_ptr<QWidget> widget)
    {
        if (!widget)
        {
            return InvalidViewportUiElementId;
        }
        // Incremented before use, so a count of 0 gives the first element id 1, and an id is not
        // used again after its element is removed.
        const ViewportUiElementId id(++m_numViewportElements);
        m_viewportUiElements[id] = ViewportUiElementInfo(std::move(widget), id, true);
        return id;
    }

    void ViewportUiDisplay::RemoveViewportUiElement(ViewportUiElementId elementId)
    {
        VQ_Assert(elementId != InvalidViewportUiElementId, "Tried to remove a Viewport UI element using an invalid or removed ViewportUiElementId.");
        const auto found = m_viewportUiElements.find(elementId);
        if (found == m_viewportUiElements.end())
        {
            return;
        }
        if (found->second.m_widget)
        {
            // Hidden at once, since the object itself may live on for a while, and then detached
            // so that only shared ownership decides when it is deleted.
            found->second.m_widget->hide();
            found->second.m_widget->setParent(nullptr);
            // An element may be removed from inside its own button's click (a button that ends its mode), and Qt
            // still finishes that click on the button: the widget goes once that click is over, or, outside any
            // click, once control is back in the event loop. A timer would also fire in a loop the handler runs
            // itself (a question to the user), and free the button under the click.
            if (!KeepUntilInputIsOver(found->second.m_widget))
            {
                (new RemovedViewportUiElement(std::move(found->second.m_widget), &m_uiOverlay))->deleteLater();
            }
        }
        // The map entry goes now, so lookups by this id fail from here on even while the widget is
        // still kept.
        m_viewportUiElements.erase(found);
    }

    std::shared_ptr<QWidget> ViewportUiDisplay::GetViewportUiElement(ViewportUiElementId elementId)
    {
        const auto found = m_viewportUiElements.find(elementId);
        return found == m_viewportUiElements.end() ? nullptr : found->second.m_widget;
    }

    // Returns a copy that shares ownership, so the widget lives at least as long as the caller
    // keeps it. A missing element is told by the invalid id and a null widget.
    ViewportUiElementInfo ViewportUiDisplay::GetViewportUiElementInfo(ViewportUiElementId elementId)
    {
        const auto found = m_viewportUiElements.find(elementId);
        if (found == m_viewportUiElements.end())
        {
            return ViewportUiElementInfo(nullptr, InvalidViewportUiElementId, false);
        }
        return found->second;
    }

    ViewportUiElementId ViewportUiDisplay::GetViewportUiElementId(QPointer<QWidget> widget)
    {
        for (const auto& [id, info] : m_viewportUiElements)
        {
            if (info.m_widget.get() == widget.data())
            {
                return id;
            }
        }
        return InvalidViewportUiElementId;
    }

    void ViewportUiDisplay::ShowViewportUiElement(ViewportUiElementId elementId)
    {
        if (auto widget = GetViewportUiElement(elementId))
        {
            widget->setVisible(true);
        }
    }

    void ViewportUiDisplay::HideViewportUiElement(ViewportUiElementId elementId)
    {
        if (auto widget = GetViewportUiElement(elementId))
        {
            widget->setVisible(false);
        }
    }

    bool ViewportUiDisplay::IsViewportUiElementVisible(ViewportUiElementId elementId)
    {
        const auto found = m_viewportUiElements.find(elementId);
        // isVisible also needs the overlay and its window to be visible, so a shown element counts
        // as invisible once Update has hidden them along with the render widget.
        return found != m_viewportUiElements.end() && elementId != InvalidViewportUiElementId && found->second.m_widget &&
            found->second.m_widget->isVisible();
    }

    void ViewportUiDisplay::PositionViewportUiElementAnchored(ViewportUiElementId elementId, Qt::Alignment alignment)
    {
        const auto found = m_viewportUiElements.find(elementId);
        if (found == m_viewportUiElements.end() || !found->second.m_widget)
        {
            return;
        }
        found->second.m_anchored = true;
        SetUiOverlayContentsAnchored(found->second.m_widget.get(), alignment);
    }

    void ViewportUiDisplay::PositionViewportUiElementFromWorldSpace(ViewportUiElementId elementId, const VQ::Vector3& worldPosition)
    {
        const auto found = m_viewportUiElements.find(elementId);
        if (found == m_viewportUiElements.end() || !found->second.m_widget)
        {
            return;
        }
        // Update moves only elements that are not anchored, so this flag decides whether the
        // stored position is used. The widget reaches its place at the next Update, not here.
        found->second.m_anchored = false;
        found->second.m_worldPosition = worldPosition;
        SetUiOverlayContents(found->second.m_widget.get());
    }

    void ViewportUiDisplay::SetUiOverlayContents(QPointer<QWidget> widget)
    {
        if (widget)
        {
            PrepareWidgetForViewportUi(widget);
        }
    }

    void ViewportUiDisplay::SetUiOverlayContentsAnchored(QPointer<QWidget> widget, Qt::Alignment alignment)
    {
        if (widget)
        {
            PrepareWidgetForViewportUi(widget);
            m_uiOverlayLayout.AddAnchoredWidget(widget, alignment);
        }
    }

    void ViewportUiDisplay::PrepareWidgetForViewportUi(QPointer<QWidget> widget)
    {
        if (!widget)
        {
            return;
        }
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
        widget->setParent(&m_uiOverlay);
        // CreateViewportBorder gives the overlay a border style with no selector, which Qt also
        // applies to child widgets; this keeps that border off the element.
        widget->setStyleSheet("border: none;");
    }

    void ViewportUiDisplay::AddCluster(std::shared_ptr<ButtonGroup> buttonGroup, Alignment alignment)
    {
        if (!buttonGroup)
        {
            return;
        }
        auto cluster = std::make_shared<ViewportUiCluster>(buttonGroup);
        const ViewportUiElementId id = AddViewportUiElement(cluster);
        buttonGroup->SetViewportUiElementId(id);
        PositionViewportUiElementAnchored(id, GetQtAlignment(alignment));
    }

    void ViewportUiDisplay::AddSwitcher(std::shared_ptr<ButtonGroup> buttonGroup, Alignment alignment)
    {
        if (!buttonGroup)
        {
            return;
        }
        auto switcher = std::make_shared<ViewportUiSwitcher>(buttonGroup);
        const ViewportUiElementId id = AddViewportUiElement(switcher);
        buttonGroup->SetViewportUiElementId(id);
        PositionViewportUiElementAnchored(id, GetQtAlignment(alignment));
    }

    void ViewportUiDisplay::AddTextField(std::shared_ptr<TextField> textField)
    {
        if (!textField)
        {
            return;
        }
        auto widget = std::make_shared<ViewportUiTextField>(textField);
        const ViewportUiElementId id = AddViewportUiElement(widget);
        textField->m_viewportId = id;
        PositionViewportUiElementAnchored(id, Qt::AlignTop | Qt::AlignLeft);
    }

    // Gives null for an unknown id and also for an element of another type, so passing a
    // switcher's id to a cluster call does nothing. The pointer is borrowed and must not be kept
    // past the element's removal.
    template<typename WidgetType>
    WidgetType* ViewportUiDisplay::FindWidget(ViewportUiElementId elementId)
    {
        const auto found = m_viewportUiElements.find(elementId);
        if (found == m_viewportUiElements.end() || !found->second.m_widget)
        {
            return nullptr;
        }
        return qobject_cast<WidgetType*>(found->second.m_widget.get());
    }

    void ViewportUiDisplay::AddClusterButton(ViewportUiElementId clusterId, Button* button)
    {
        if (auto* cluster = FindWidget<ViewportUiCluster>(clusterId))
        {
            cluster->RegisterButton(button);
        }
    }

    void ViewportUiDisplay::RemoveClusterButton(ViewportUiElementId clusterId, ButtonId buttonId)
    {
        if (auto* cluster = FindWidget<ViewportUiCluster>(clusterId))
        {
            cluster->RemoveButton(buttonId);
        }
    }

    void ViewportUiDisplay::SetClusterButtonLocked(ViewportUiElementId clusterId, ButtonId buttonId, bool isLocked)
    {
        if (auto* cluster = FindWidget<ViewportUiCluster>(clusterId))
        {
            cluster->SetButtonLocked(buttonId, isLocked);
        }
    }

    void ViewportUiDisplay::SetClusterButtonTooltip(ViewportUiElementId clusterId, ButtonId buttonId, const VQStd::string& tooltip)
    {
        if (auto* cluster = FindWidget<ViewportUiCluster>(clusterId))
        {
            cluster->SetButtonTooltip(buttonId, tooltip);
        }
    }

    void ViewportUiDisplay::UpdateCluster(ViewportUiElementId clusterId)
    {
        if (auto* cluster = FindWidget<ViewportUiCluster>(clusterId))
        {
            cluster->Update();
        }
    }

    void ViewportUiDisplay::AddSwitcherButton(ViewportUiElementId switcherId, Button* button)
    {
        if (auto* switcher = FindWidget<ViewportUiSwitcher>(switcherId))
        {
            switcher->AddButton(button);
        }
    }

    void ViewportUiDisplay::RemoveSwitcherButton(ViewportUiElementId switcherId, ButtonId buttonId)
    {
        if (auto* switcher = FindWidget<ViewportUiSwitcher>(switcherId))
        {
            switcher->RemoveButton(buttonId);
        }
    }

    void ViewportUiDisplay::SetSwitcherActiveButton(ViewportUiElementId switcherId, ButtonId buttonId)
    {
        if (auto* switcher = FindWidget<ViewportUiSwitcher>(switcherId))
        {
            switcher->SetActiveButton(buttonId);
        }
    }

    void ViewportUiDisplay::SetSwitcherButtonTooltip(ViewportUiElementId switcherId, ButtonId buttonId, const VQStd::string& tooltip)
    {
        if (auto* switcher = FindWidget<ViewportUiSwitcher>(switcherId))
        {
            switcher->SetButtonTooltip(buttonId, tooltip);
        }
    }

    void ViewportUiDisplay::UpdateSwitcher(ViewportUiElementId switcherId)
    {
        if (auto* switcher = FindWidget<ViewportUiSwitcher>(switcherId))
        {
            switcher->Update();
        }
    }

    void ViewportUiDisplay::UpdateTextField(ViewportUiElementId textFieldId)
    {
        if (auto* textField = FindWidget<ViewportUiTextField>(textFieldId))
        {
            textField->Update();
        }
    }

    void ViewportUiDisplay::Update()
    {
        for (auto& [id, info] : m_viewportUiElements)
        {
            // Anchored elements are placed by the layout; the others follow their world point on
            // every call, because the camera may have moved since the last one.
            if (!info.m_anchored && info.m_widget)
            {
                const VqFramework::CameraState cameraState = GetCameraState(m_viewportId);
                const VqFramework::ScreenPoint point = VqFramework::WorldToScreen(info.m_worldPosition, cameraState);
                info.m_widget->move(point.m_x, point.m_y);
            }
        }
        // Comes after the moves, since the window's mask is built from where the elements are now.
        PositionUiOverlayOverRenderViewport();
    }

    void ViewportUiDisplay::PositionUiOverlayOverRenderViewport()
    {
        if (m_renderOverlay)
        {
            // The window is top-level, so the render widget's corner is turned into global
            // coordinates. Repeating this on each update lets the window follow a moved or resized
            // viewport.
            m_uiMainWindow.setGeometry(QRect(m_renderOverlay->mapToGlobal(QPoint(0, 0)), m_renderOverlay->size()));
        }
        m_uiOverlay.setGeometry(QRect(QPoint(0, 0), m_uiMainWindow.size()));
        UpdateUiOverlayGeometry();
    }

    void ViewportUiDisplay::UpdateUiOverlayGeometry()
    {
        // The region becomes the window's mask: what lies outside it is neither drawn nor hit by
        // the mouse, so clicks there reach the viewport.
        QRegion region;
        if (GetViewportBorderVisible())
        {
            const int width = m_uiOverlay.width();
            const int height = m_uiOverlay.height();
            region += QRect(0, 0, width, height);
            // Cuts the inside out of the full rectangle and leaves a frame. This QRect constructor
            // takes the last pixel inclusively, hence the - 1: at 800 by 600 the hole runs from
            // (5, 25) to (794, 594), leaving 5 pixels left, right and below and 25 above.
            region -= QRect(QPoint(BorderWidth, TopBorderWidth), QPoint(width - BorderWidth - 1, height - BorderWidth - 1));
            if (m_renderOverlay && m_componentModeBorderText.width() != m_renderOverlay->width())
            {
                // ChangeViewportBorderText fixed the width, which sets a minimum as well as a
                // maximum. The minimum is dropped first so that the label can also become narrower
                // than it was then.
                m_componentModeBorderText.setMinimumWidth(0);
                m_componentModeBorderText.setMaximumWidth(m_renderOverlay->width());
            }
        }
        // Qt leaves hidden children out of this region, so a hidden element blocks no clicks. With
        // no border and no shown element the region is empty and the window is hidden.
        region += m_uiOverlay.childrenRegion();

        const bool visible = !region.isEmpty() && UiDisplayEnabled();
        m_uiMainWindow.setVisible(visible);
        m_uiOverlay.setVisible(visible);
        m_uiMainWindow.setMask(region);
    }

    bool ViewportUiDisplay::UiDisplayEnabled() const
    {
        return m_renderOverlay && m_renderOverlay->isVisible();
    }

    QMargins ViewportUiDisplay::ViewportElementMargins() const
    {
        // The ImGui menu adds to the top margin only: 30 + 20 = 50 with a border, 5 + 20 = 25
        // without one.
        const int imGuiHeight = m_imGuiActive ? ImGuiMenuHeight : 0;
        if (GetViewportBorderVisible())
        {
            return QMargins(BorderedMargin, BorderedTopMargin + imGuiHeight, BorderedMargin, BorderedMargin);
        }
        return QMargins(PlainMargin, PlainMargin + imGuiHeight, PlainMargin, PlainMargin);
    }

    void ViewportUiDisplay::ApplyElementMargins()
    {
        // Has to run after a change of the border's visibility or of m_imGuiActive, since the
        // margins are worked out from both only at this moment.
        m_uiOverlayLayout.setContentsMargins(ViewportElementMargins());
    }

    void ViewportUiDisplay::CreateViewportBorder(const VQStd::string& borderTitle, VQStd::optional<VQStd::function<void()>> backButtonCallback)
    {
        // border-top comes after border because the shorthand sets all four sides and would undo
        // it. The text becomes "border: 5px solid #4A90E2; border-top: 25px solid #4A90E2;".
        m_uiOverlay.setStyleSheet(QString("border: %1px solid %2; border-top: %3px solid %4;")
                                      .arg(QString::number(BorderWidth), BorderColor, QString::number(TopBorderWidth), BorderColor));
        m_componentModeBorderText.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // Shown before ApplyElementMargins, which reads the border's state from this label.
        m_componentModeBorderText.setVisible(true);
        ApplyElementMargins();
        ChangeViewportBorderText(borderTitle.c_str());
        m_viewportBorderBackButtonCallback.reset();
        // An optional that holds an empty function counts as no callback: the button stays hidden,
        // and OnBackButtonClicked never calls an empty function.
        if (backButtonCallback && *backButtonCallback)
        {
            m_viewportBorderBackButtonCallback = std::move(backButtonCallback);
        }
        m_viewportBorderBackButton.setVisible(m_viewportBorderBackButtonCallback.has_value());
    }

    void ViewportUiDisplay::ChangeViewportBorderText(const char* borderTitle)
    {
        m_componentModeBorderText.setFixedWidth(m_uiOverlay.width());
        m_componentModeBorderText.setText(QString::fromUtf8(borderTitle));
    }

    void ViewportUiDisplay::RemoveViewportBorder()
    {
        // Hidden first, so that the margins below are those of a viewport without a border.
        m_componentModeBorderText.setVisible(false);
        m_uiOverlay.setStyleSheet("border: none;");
        ApplyElementMargins();
        m_viewportBorderBackButtonCallback.reset();
        m_viewportBorderBackButton.setVisible(false);
    }

    bool ViewportUiDisplay::GetViewportBorderVisible() const
    {
        // Shown or hidden on its own account: the overlay around it is hidden whenever the render widget is.
        return !m_componentModeBorderText.isHidden();
    }

    void ViewportUiDisplay::OnBackButtonClicked()
    {
        if (!m_viewportBorderBackButtonCallback)
        {
            return;
        }
        // The callback runs with the border already gone, so it may put up a new one.
        const VQStd::function<void()> callback = *m_viewportBorderBackButtonCallback;
        // This resets the stored callback, which is why a copy was taken above.
        RemoveViewportBorder();
        // A count and not a flag, because an event loop run by the callback can deliver another
        // click on a new border's back button. With two running, the inner return leaves 1 and the
        // deletion waits for the outer one.
        ++m_backButtonCallbacksRunning;
        callback();
        // A display destroyed by the callback is still alive (see Destroy). Its deletion is asked for only here, in
        // the event loop that delivered the click: asked for from a loop the callback ran itself (a question to the
        // user), it would be carried out in that loop, under the click still waiting below it.
        if (--m_backButtonCallbacksRunning == 0 && m_pendingRemoval)
        {
            m_pendingRemoval->deleteLater();
        }
    }

    void ViewportUiDisplay::Destroy(std::unique_ptr<ViewportUiDisplay> display)
    {
        // With no callback running, the unique pointer simply deletes the display on return.
        // Otherwise ownership moves to a holder and the display lives on until the click is over.
        if (!display || display->m_backButtonCallbacksRunning == 0)
        {
            return;
        }
        display->m_uiMainWindow.hide();
        // The window is a member: the viewport's widget, should it go first, must not delete it as its child.
        display->m_uiMainWindow.setParent(nullptr);
        display->VqFramework::ViewportImGuiNotificationBus::Handler::BusDisconnect();
        // Let go once the click is over (OnBackButtonClicked): a timer would also fire in a loop the callback runs
        // itself (a question to the user), and free the button under its click.
        ViewportUiDisplay* removed = display.get();
        // The raw pointer is needed because moving display into the holder leaves it null. The
        // display only points back to its holder, and deleting the holder deletes the display.
        removed->m_pendingRemoval = new RemovedViewportUiDisplay(std::move(display));
    }

    void ViewportUiDisplay::OnImGuiActivated()
    {
        m_imGuiActive = true;
        ApplyElementMargins();
    }

    void ViewportUiDisplay::OnImGuiDeactivated()
    {
        // The flag changes first, since the margins are computed from it; the top margin shrinks
        // by 20 again.
        m_imGuiActive = false;
        ApplyElementMargins();
    }
} // namespace VqToolsFramework::ViewportUi::Internal
