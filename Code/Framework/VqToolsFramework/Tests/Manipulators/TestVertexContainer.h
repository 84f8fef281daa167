/*
 * Gives the editing tests something to talk to over the request and notification buses, and
 * something to compare afterwards. Both types join their buses in the constructor and leave them
 * in the destructor, so scope alone decides who answers for an entity. Calls arrive through the
 * bus handlers, which append strings to m_log; a test then reads the public m_log and m_vertices
 * directly, and may clear the log between steps.
 */
#pragma once
// A vertex container on one entity for the vertex editing tests: it answers
// both vertex buses, keeps its vertices in a vector and logs every change it
// is asked for ("insert 2", "add", "remove 0"), refusing indices it does not
// have. ComponentChangeLog records, for one entity, the notifications that
// tell the editor a component changed ("changed <component>", "refresh <level>").

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Math/VertexContainerInterface.h>

#include <string>
#include <vector>

namespace UnitTest
{
    template<typename Vertex>
    class TestVertexContainer
        : public VQ::VariableVerticesRequestBus<Vertex>::Handler
        , public VQ::FixedVerticesRequestBus<Vertex>::Handler
    {
    public:
        // The vector is taken by value and moved in, so later edits do not reach the caller's own
        // vertices.
        TestVertexContainer(VQ::EntityId entityId, std::vector<Vertex> vertices)
            : m_vertices(std::move(vertices))
        {
            // Both bases bring a BusConnect of their own, so each call names the base it means.
            VQ::VariableVerticesRequestBus<Vertex>::Handler::BusConnect(entityId);
            VQ::FixedVerticesRequestBus<Vertex>::Handler::BusConnect(entityId);
        }
        ~TestVertexContainer() override
        {
            VQ::VariableVerticesRequestBus<Vertex>::Handler::BusDisconnect();
            VQ::FixedVerticesRequestBus<Vertex>::Handler::BusDisconnect();
        }

        // For a missing index the output vertex stays as it was.
        bool GetVertex(size_t index, Vertex& vertex) const override
        {
            if (index >= m_vertices.size())
            {
                return false;
            }
            vertex = m_vertices[index];
            return true;
        }
        bool UpdateVertex(size_t index, const Vertex& vertex) override
        {
            // Checked before logging, unlike insert and remove: a refused update leaves no entry.
            if (index >= m_vertices.size())
            {
                return false;
            }
            m_log.push_back("update " + std::to_string(index));
            m_vertices[index] = vertex;
            return true;
        }
        size_t Size() const override { return m_vertices.size(); }
        void AddVertex(const Vertex& vertex) override
        {
            m_log.push_back("add");
            m_vertices.push_back(vertex);
        }
        bool InsertVertex(size_t index, const Vertex& vertex) override
        {
            // Logged before the check, so a refused request shows too. An index equal to the size
            // is refused: with 4 vertices, insert 4 returns false, and appending has to go through
            // AddVertex.
            m_log.push_back("insert " + std::to_string(index));
            if (index >= m_vertices.size())
            {
                return false;
            }
            m_vertices.insert(m_vertices.begin() + static_cast<std::ptrdiff_t>(index), vertex);
            return true;
        }
        bool RemoveVertex(size_t index) override
        {
            // Also logged first, which lets a test see that a removal was asked for even though
            // nothing was erased.
            m_log.push_back("remove " + std::to_string(index));
            if (index >= m_vertices.size())
            {
                return false;
            }
            m_vertices.erase(m_vertices.begin() + static_cast<std::ptrdiff_t>(index));
            return true;
        }

        std::vector<Vertex> m_vertices;
        std::vector<std::string> m_log;
    };

    class ComponentChangeLog
        : public VqToolsFramework::ToolsApplicationEventBus::Handler
        , public VqToolsFramework::PropertyEditorEntityChangeNotificationBus::Handler
    {
    public:
        explicit ComponentChangeLog(VQ::EntityId entityId)
        {
            // Joined without an address, while the bus below is joined at the entity's id; the
            // refresh handler ignores the pair it is given.
            VqToolsFramework::ToolsApplicationEventBus::Handler::BusConnect();
            VqToolsFramework::PropertyEditorEntityChangeNotificationBus::Handler::BusConnect(entityId);
        }
        ~ComponentChangeLog() override
        {
            VqToolsFramework::ToolsApplicationEventBus::Handler::BusDisconnect();
            VqToolsFramework::PropertyEditorEntityChangeNotificationBus::Handler::BusDisconnect();
        }

        void InvalidatePropertyDisplayForComponent(VQ::EntityComponentIdPair, VqToolsFramework::PropertyModificationRefreshLevel level) override
        {
            // The level is written as the integer behind the enum, so expected strings such as
            // "refresh 3" depend on the enum's numbering.
            m_log.push_back("refresh " + std::to_string(static_cast<int>(level)));
        }
        void OnEntityComponentPropertyChanged(VQ::ComponentId componentId) override
        {
            m_log.push_back("changed " + std::to_string(componentId));
        }

        std::vector<std::string> m_log;
    };
} // namespace UnitTest
