#pragma once
// UsdTimeCode: the time at which a value is read or authored; the default
// time code addresses the value outside any time samples.

#include <cmath>
#include <limits>

namespace pxr
{
    class UsdTimeCode
    {
    public:
        constexpr UsdTimeCode(double t = std::numeric_limits<double>::quiet_NaN())
            : _t(t)
        {
        }
        static constexpr UsdTimeCode Default() { return UsdTimeCode(); }
        bool IsDefault() const { return std::isnan(_t); }
        double GetValue() const { return _t; }

    private:
        double _t;
    };
} // namespace pxr
