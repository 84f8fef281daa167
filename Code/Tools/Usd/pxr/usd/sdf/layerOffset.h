#pragma once
// SdfLayerOffset: the time offset and scale that a sublayer, reference or
// payload applies to the times of the layer it brings in.

namespace pxr
{
    class SdfLayerOffset
    {
    public:
        explicit SdfLayerOffset(double offset = 0.0, double scale = 1.0)
            : _offset(offset)
            , _scale(scale)
        {
        }
        double GetOffset() const { return _offset; }
        double GetScale() const { return _scale; }
        void SetOffset(double o) { _offset = o; }
        void SetScale(double s) { _scale = s; }
        bool IsIdentity() const { return _offset == 0.0 && _scale == 1.0; }

        friend bool operator==(const SdfLayerOffset& a, const SdfLayerOffset& b)
        {
            return a._offset == b._offset && a._scale == b._scale;
        }
        friend bool operator!=(const SdfLayerOffset& a, const SdfLayerOffset& b) { return !(a == b); }

    private:
        double _offset;
        double _scale;
    };
} // namespace pxr
