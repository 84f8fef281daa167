/*
 * Turns each overridden drawing call into one Call entry appended to a single list, which tests
 * read whole, filtered by name, or as a line of names. Most overrides go through Record, which
 * stores the points first and the plain numbers after them, so the order of the values can differ
 * from the order of the parameters. State calls such as SetColor or PushMatrix are entries of
 * their own and are not merged into the draws that follow them. ValuesNear compares an entry's
 * flattened values with the expected ones.
 */
#pragma once
// A debug display that draws nothing and records each call it receives, in
// order, by name with its arguments flattened to floats (vectors as their
// components, colours as r g b a, bools and ints as 0/1 and their value,
// transforms as translation, rotation x y z w, scale). A test checks which
// calls a drawing made, in which order and with which values. Only the
// operations the manipulators' views make are recorded; the others keep the
// interface's empty bodies.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <cmath>
#include <string>
#include <vector>

namespace UnitTest
{
    class RecordingDebugDisplay : public VqFramework::DebugDisplayRequests
    {
    public:
        // One received call. Its values carry no types or separators, so a reader has to know the
        // layout that the override of that name writes.
        struct Call
        {
            std::string m_name;
            std::vector<float> m_values;
            std::string m_text{}; //!< the text of a text label
        };

        // Refers to the live list: a further recorded call or Clear can invalidate references to
        // its elements, while Named hands out copies that stay valid.
        const std::vector<Call>& Calls() const { return m_calls; }
        // Forgets the calls only; m_state keeps its value.
        void Clear() { m_calls.clear(); }

        //! The recorded calls with that name, in order.
        std::vector<Call> Named(const std::string& name) const
        {
            std::vector<Call> found;
            for (const Call& call : m_calls)
            {
                if (call.m_name == name)
                {
                    found.push_back(call);
                }
            }
            return found;
        }

        //! The call names in order, separated by single spaces.
        std::string Names() const
        {
            std::string names;
            for (const Call& call : m_calls)
            {
                // The space goes in front of every name but the first, so DepthTestOff followed by
                // DrawLine gives "DepthTestOff DrawLine" with no space at either end.
                names += (names.empty() ? "" : " ") + call.m_name;
            }
            return names;
        }

        void SetColor(const VQ::Color& color) override { RecordColor("SetColor", color); }
        void SetAlpha(float alpha) override { Record("SetAlpha", {}, { alpha }); }
        void SetLineWidth(float width) override { Record("SetLineWidth", {}, { width }); }
        void DrawLine(const VQ::Vector3& from, const VQ::Vector3& to) override { Record("DrawLine", { from, to }); }
        // Recorded under a name of its own, so that Named("DrawLine") finds only the overload
        // without colours. An entry has 14 values: two points of 3, then two colours of 4.
        void DrawLine(const VQ::Vector3& from, const VQ::Vector3& to, const VQ::Vector4& fromColor, const VQ::Vector4& toColor) override
        {
            Record("DrawGradientLine", { from, to }, { fromColor.GetX(), fromColor.GetY(), fromColor.GetZ(), fromColor.GetW(), toColor.GetX(),
                toColor.GetY(), toColor.GetZ(), toColor.GetW() });
        }
        // One entry for the whole batch, with the colour last: 4 points give 4 * 3 + 4 = 16
        // values, and an empty list leaves just the 4 of the colour.
        void DrawLines(const VQStd::vector<VQ::Vector3>& lines, const VQ::Color& color) override
        {
            Call call{ "DrawLines", {} };
            for (const VQ::Vector3& point : lines)
            {
                Append(call, point);
            }
            Append(call, color);
            m_calls.push_back(call);
        }
        void DrawQuad(const VQ::Vector3& p1, const VQ::Vector3& p2, const VQ::Vector3& p3, const VQ::Vector3& p4) override
        {
            Record("DrawQuad", { p1, p2, p3, p4 });
        }
        void DrawTri(const VQ::Vector3& p1, const VQ::Vector3& p2, const VQ::Vector3& p3) override { Record("DrawTri", { p1, p2, p3 }); }
        void DrawSolidOBB(const VQ::Vector3& center, const VQ::Vector3& axisX, const VQ::Vector3& axisY, const VQ::Vector3& axisZ,
            const VQ::Vector3& halfExtents) override
        {
            Record("DrawSolidOBB", { center, axisX, axisY, axisZ, halfExtents });
        }
        void DrawCircle(const VQ::Vector3& position, float radius, int axisIndex) override
        {
            Record("DrawCircle", { position }, { radius, static_cast<float>(axisIndex) });
        }
        // The view position moves ahead of the radius here: values 0 to 2 are the position, 3 to 5
        // the view position, 6 the radius and 7 the axis index.
        void DrawHalfDottedCircle(const VQ::Vector3& position, float radius, const VQ::Vector3& viewPosition, int axisIndex) override
        {
            Record("DrawHalfDottedCircle", { position, viewPosition }, { radius, static_cast<float>(axisIndex) });
        }
        void DrawWireCone(const VQ::Vector3& position, const VQ::Vector3& direction, float radius, float height) override
        {
            Record("DrawWireCone", { position, direction }, { radius, height });
        }
        void DrawSolidCone(const VQ::Vector3& position, const VQ::Vector3& direction, float radius, float height, bool drawShaded) override
        {
            Record("DrawSolidCone", { position, direction }, { radius, height, drawShaded ? 1.0f : 0.0f });
        }
        void DrawSolidCylinder(const VQ::Vector3& center, const VQ::Vector3& direction, float radius, float height, bool drawShaded) override
        {
            Record("DrawSolidCylinder", { center, direction }, { radius, height, drawShaded ? 1.0f : 0.0f });
        }
        void DrawBall(const VQ::Vector3& position, float radius, bool drawShaded) override
        {
            Record("DrawBall", { position }, { radius, drawShaded ? 1.0f : 0.0f });
        }
        void DepthTestOff() override { Record("DepthTestOff", {}); }
        void DepthTestOn() override { Record("DepthTestOn", {}); }
        void CullOff() override { Record("CullOff", {}); }
        void CullOn() override { Record("CullOn", {}); }
        void PushMatrix(const VQ::Transform& transform) override
        {
            const VQ::Vector3& t = transform.GetTranslation();
            const VQ::Quaternion& q = transform.GetRotation();
            // Eight values: the translation at 0 to 2, the rotation at 3 to 6 and the uniform
            // scale at 7.
            Record("PushMatrix", { t }, { q.GetX(), q.GetY(), q.GetZ(), q.GetW(), transform.GetUniformScale() });
        }
        void PopMatrix() override { Record("PopMatrix", {}); }
        void DrawWireBox(const VQ::Vector3& min, const VQ::Vector3& max) override { Record("DrawWireBox", { min, max }); }
        void BeginDrawGroup() override { Record("BeginDrawGroup", {}); }
        void EndDrawGroup() override { Record("EndDrawGroup", {}); }
        void DrawWireQuad2d(const VQ::Vector2& from, const VQ::Vector2& to, float depth) override
        {
            Record("DrawWireQuad2d", {}, { from.GetX(), from.GetY(), to.GetX(), to.GetY(), depth });
        }
        void DrawWireCircle2d(const VQ::Vector2& center, float radius, float depth) override
        {
            Record("DrawWireCircle2d", {}, { center.GetX(), center.GetY(), radius, depth });
        }
        void Draw2dTextLabel(float x, float y, float size, const char* text, bool center) override
        {
            Record("Draw2dTextLabel", {}, { x, y, size, center ? 1.0f : 0.0f });
            // Record has just appended the entry, so back() is this label's own; the text can't be
            // set before that call. A null text is kept as an empty string.
            m_calls.back().m_text = text ? text : "";
        }
        void DrawSolidBox(const VQ::Vector3& min, const VQ::Vector3& max) override { Record("DrawSolidBox", { min, max }); }
        void DrawLine2d(const VQ::Vector2& from, const VQ::Vector2& to, float depth) override
        {
            Record("DrawLine2d", {}, { from.GetX(), from.GetY(), to.GetX(), to.GetY(), depth });
        }
        void DepthWriteOff() override { Record("DepthWriteOff", {}); }
        void DepthWriteOn() override { Record("DepthWriteOn", {}); }
        // The query is recorded as well, so it shows up in Names() between the drawing calls
        // around it.
        VQ::u32 GetState() override
        {
            Record("GetState", {});
            return m_state;
        }
        // Does not change m_state, so a later GetState still answers what the test put there. The
        // float holds every integer exactly only up to 2^24: 16777217 is recorded as 16777216.
        void SetState(VQ::u32 state) override { Record("SetState", {}, { float(state) }); }

        //! What GetState answers.
        VQ::u32 m_state = 0;

    private:
        // Adds to the end of the values, so the order of the Append calls is the layout of the
        // entry.
        static void Append(Call& call, const VQ::Vector3& v)
        {
            call.m_values.insert(call.m_values.end(), { v.GetX(), v.GetY(), v.GetZ() });
        }
        static void Append(Call& call, const VQ::Color& c)
        {
            call.m_values.insert(call.m_values.end(), { c.GetR(), c.GetG(), c.GetB(), c.GetA() });
        }
        // Both lists may be empty; a call without arguments leaves an entry with a name and no
        // values. For DrawCircle at (1, 2, 3) with radius 5 and axis 2 the values become 1, 2, 3,
        // 5, 2.
        void Record(const char* name, std::initializer_list<VQ::Vector3> points, std::initializer_list<float> values = {})
        {
            Call call{ name, {} };
            for (const VQ::Vector3& point : points)
            {
                Append(call, point);
            }
            call.m_values.insert(call.m_values.end(), values);
            m_calls.push_back(call);
        }
        // Separate from Record because a colour has four components, whereas each point passed
        // there contributes three.
        void RecordColor(const char* name, const VQ::Color& color)
        {
            Call call{ name, {} };
            Append(call, color);
            m_calls.push_back(call);
        }

        std::vector<Call> m_calls;
    };

    //! True when both lists have the same length and every value lies within the tolerance.
    inline bool ValuesNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-4f)
    {
        // Has to come first, since the loop indexes expected by the size of actual. Two empty
        // lists count as near.
        if (actual.size() != expected.size())
        {
            return false;
        }
        for (size_t i = 0; i < actual.size(); ++i)
        {
            // Written as a negated <= so that a NaN fails: every comparison with NaN is false. Two
            // equal infinities fail too, as their difference is NaN.
            if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            {
                return false;
            }
        }
        return true;
    }
} // namespace UnitTest
