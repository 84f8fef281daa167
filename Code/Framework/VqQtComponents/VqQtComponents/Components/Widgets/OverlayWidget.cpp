#include <VqQtComponents/Components/Widgets/OverlayWidget.h>

#include <VqQtComponents/Components/Widgets/Internal/OverlayWidgetLayer.h>

#include <VqCore/Debug/Report.h>

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>

namespace VqQtComponents
{
    OverlayWidget::OverlayWidget(QWidget* parent)
        : QWidget(parent)
        , m_stack(new QStackedLayout(this))
    {
        m_stack->setStackingMode(QStackedLayout::StackAll);
        m_rootIndex = m_stack->addWidget(new QWidget(this));
        connect(m_stack, &QStackedLayout::widgetRemoved, this, &OverlayWidget::OnStackEntryRemoved);
    }

    OverlayWidget::~OverlayWidget()
    {
        // The layers are children and would otherwise be deleted after this part of the
        // overlay is gone, while their destructors still reach for it.
        // Popped layers stay children too.
        disconnect(m_stack, nullptr, this, nullptr);
        m_layers.clear();
        qDeleteAll(findChildren<Internal::OverlayWidgetLayer*>(QString(), Qt::FindDirectChildrenOnly));
    }

    void OverlayWidget::SetRoot(QWidget* root)
    {
        if (QLayoutItem* item = m_stack->takeAt(m_rootIndex))
        {
            if (QWidget* previous = item->widget())
            {
                previous->hide();
            }
            delete item;
        }
        m_rootIndex = m_stack->insertWidget(m_rootIndex, root);
    }

    int OverlayWidget::PushLayer(QWidget* centerWidget, QWidget* breakoutWidget, const char* title, const Buttons& buttons)
    {
        return PushLayer(new Internal::OverlayWidgetLayer(this, centerWidget, breakoutWidget, title, buttons));
    }

    int OverlayWidget::PushLayer(Internal::OverlayWidgetLayer* layer)
    {
        const int id = m_nextLayerId++;
        const int stackIndex = m_stack->addWidget(layer);
        m_stack->setCurrentIndex(stackIndex);
        m_layers.append({ layer, id, stackIndex });
        Q_EMIT LayerAdded(id);
        return id;
    }

    bool OverlayWidget::PopLayer()
    {
        if (IsAtRoot())
        {
            return false;
        }
        auto* layer = qobject_cast<Internal::OverlayWidgetLayer*>(m_stack->currentWidget());
        if (!layer)
        {
            VQ_Assert(false, "Expected a layer widget at the top of the overlay stack.");
            return false;
        }
        return PopLayer(layer);
    }

    bool OverlayWidget::PopLayer(Internal::OverlayWidgetLayer* layer)
    {
        const auto isLayer = [layer](const LayerEntry& entry) { return entry.layer == layer; };
        if (std::none_of(m_layers.begin(), m_layers.end(), isLayer))
        {
            return true;
        }
        // The close check runs outside code, which may push or pop layers or delete this overlay: the layer is
        // looked up again after it.
        const QPointer<OverlayWidget> alive(this);
        if (!layer->CanClose())
        {
            return false;
        }
        if (!alive)
        {
            return true;
        }
        const auto found = std::find_if(m_layers.begin(), m_layers.end(), isLayer);
        if (found == m_layers.end())
        {
            return true;
        }
        const LayerEntry removed = *found;
        m_layers.erase(found);
        layer->PopFromOverlay();
        m_stack->removeWidget(layer);

        for (LayerEntry& entry : m_layers)
        {
            if (entry.stackIndex == removed.stackIndex)
            {
                VQ_Assert(false, "Multiple overlay entries at stack index %i found.", removed.stackIndex);
            }
            else if (entry.stackIndex > removed.stackIndex)
            {
                --entry.stackIndex;
            }
        }
        if (removed.stackIndex == m_stack->count() && m_stack->count() > 0)
        {
            m_stack->setCurrentIndex(m_stack->count() - 1);
        }
        if (!m_stack->currentWidget())
        {
            VQ_Assert(false, "Too many layers popped.");
        }
        Q_EMIT LayerRemoved(removed.id);
        return true;
    }

    bool OverlayWidget::PopLayer(int layerId)
    {
        for (const LayerEntry& entry : m_layers)
        {
            if (entry.id == layerId)
            {
                return PopLayer(entry.layer);
            }
        }
        VQ_Assert(false, "Layer id (%i) is not a valid id for an overlay layer.", layerId);
        return false;
    }

    bool OverlayWidget::PopAllLayers()
    {
        if (!CanClose())
        {
            return false;
        }
        // A listener of LayerRemoved may delete the overlay (its panel closing with the last layer): then
        // nothing is left open. One may also push a layer in answer to each removal: the layers open when the
        // walk began are popped, top first, and those pushed since stay, or the walk would go on for as long as
        // the listener pushes.
        const QPointer<OverlayWidget> alive(this);
        QVector<QPointer<Internal::OverlayWidgetLayer>> layers;
        for (const LayerEntry& entry : m_layers)
        {
            layers.append(entry.layer);
        }
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
        {
            if (!*layer)
            {
                continue;
            }
            if (!PopLayer(layer->data()))
            {
                break;
            }
            if (!alive)
            {
                return true;
            }
        }
        return IsAtRoot();
    }

    bool OverlayWidget::IsAtRoot() const
    {
        return m_stack->currentIndex() == m_rootIndex;
    }

    bool OverlayWidget::CanClose() const
    {
        // A breakout window's close check runs outside code, which may push, pop or delete layers, or delete this
        // overlay: the layers there when the question began are asked while they are still there.
        const QPointer<const OverlayWidget> alive(this);
        QVector<QPointer<Internal::OverlayWidgetLayer>> layers;
        for (const LayerEntry& entry : m_layers)
        {
            layers.append(entry.layer);
        }
        for (const QPointer<Internal::OverlayWidgetLayer>& layer : layers)
        {
            if (!alive)
            {
                return true;
            }
            const bool stillHere = layer && std::any_of(m_layers.begin(), m_layers.end(),
                                                        [&layer](const LayerEntry& entry) { return entry.layer == layer; });
            if (stillHere && !layer->CanClose())
            {
                return false;
            }
        }
        return true;
    }

    void OverlayWidget::RefreshAll()
    {
        // A layer's checks may pop, push or delete layers, or delete this overlay: the walk goes over the
        // layers there when it began that are still there at their turn.
        const QPointer<OverlayWidget> alive(this);
        QVector<QPointer<Internal::OverlayWidgetLayer>> layers;
        for (const LayerEntry& entry : m_layers)
        {
            layers.append(entry.layer);
        }
        for (const QPointer<Internal::OverlayWidgetLayer>& layer : layers)
        {
            if (!alive)
            {
                return;
            }
            const bool stillHere = layer && std::any_of(m_layers.begin(), m_layers.end(),
                                                        [&layer](const LayerEntry& entry) { return entry.layer == layer; });
            if (stillHere)
            {
                layer->Refresh();
            }
        }
    }

    void OverlayWidget::RefreshLayer(int layerId)
    {
        for (const LayerEntry& entry : m_layers)
        {
            if (entry.id == layerId)
            {
                entry.layer->Refresh();
                return;
            }
        }
        VQ_Assert(false, "Layer id (%i) is not a valid id for an overlay layer.", layerId);
    }

    int OverlayWidget::PushLayerToOverlay(
        OverlayWidget* overlay, QWidget* centerWidget, QWidget* breakoutWidget, const char* title, const Buttons& buttons)
    {
        return overlay ? overlay->PushLayer(centerWidget, breakoutWidget, title, buttons) : s_invalidOverlayIndex;
    }

    int OverlayWidget::PushLayerToContainingOverlay(
        QWidget* widget, QWidget* centerWidget, QWidget* breakoutWidget, const char* title, const Buttons& buttons)
    {
        return PushLayerToOverlay(GetContainingOverlay(widget), centerWidget, breakoutWidget, title, buttons);
    }

    int OverlayWidget::PushLayer(OverlayWidget* overlay, Internal::OverlayWidgetLayer* layer, bool)
    {
        return overlay ? overlay->PushLayer(layer) : s_invalidOverlayIndex;
    }

    OverlayWidget* OverlayWidget::GetContainingOverlay(QWidget* widget)
    {
        for (; widget; widget = widget->parentWidget())
        {
            if (auto* overlay = qobject_cast<OverlayWidget*>(widget))
            {
                return overlay;
            }
        }
        return nullptr;
    }

    void OverlayWidget::OnStackEntryRemoved(int stackIndex)
    {
        for (const LayerEntry& entry : m_layers)
        {
            if (entry.stackIndex == stackIndex)
            {
                PopLayer(entry.layer);
                return;
            }
        }
    }

    namespace Internal
    {
        RectangleWidget::RectangleWidget(QWidget* parent)
            : QWidget(parent)
        {
        }

        QColor RectangleWidget::color() const
        {
            return m_color;
        }

        void RectangleWidget::setColor(const QColor& color)
        {
            if (color == m_color)
            {
                return;
            }
            m_color = color;
            update();
        }

        void RectangleWidget::paintEvent(QPaintEvent* event)
        {
            QPainter painter(this);
            painter.fillRect(event->rect(), m_color);
            QWidget::paintEvent(event);
        }
    } // namespace Internal
} // namespace VqQtComponents
