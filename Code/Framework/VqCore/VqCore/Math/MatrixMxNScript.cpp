/*
 * Hands the matrix class to the script system in one chained builder expression, covering
 * construction, element access, whole-matrix operations and the free product functions. Scripts
 * get no access to blocks and no size getters through this chain. The product functions return
 * nothing and write into their last argument, so the caller supplies the output object.
 */
#include <VqCore/Math/MatrixMxNScript.h>

#include <VqCore/Math/MatrixMxN.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>

namespace VQ
{
    namespace Internal
    {
        void ReflectMatrixMxNScript(BehaviorContext& context)
        {
            namespace Attr = Script::Attributes;
            // The quoted names are what scripts use and do not follow a C++ rename. Methods are
            // passed by plain address, so a second overload of one of them would make its line
            // ambiguous without a cast.
            context.Class<MatrixMxN>("MatrixMxN")
                ->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->ConstructorWithClass<MatrixMxN, u64, u64>()
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Method("CreateZero", &MatrixMxN::CreateZero)
                ->Method("CreateRandom", &MatrixMxN::CreateRandom)
                ->Method("GetElement", &MatrixMxN::GetElement)
                ->Method("SetElement", &MatrixMxN::SetElement)
                ->Method("GetTranspose", &MatrixMxN::GetTranspose)
                ->Method("GetFloor", &MatrixMxN::GetFloor)
                ->Method("GetCeil", &MatrixMxN::GetCeil)
                ->Method("GetRound", &MatrixMxN::GetRound)
                ->Method("GetMin", &MatrixMxN::GetMin)
                ->Method("GetMax", &MatrixMxN::GetMax)
                ->Method("GetClamp", &MatrixMxN::GetClamp)
                ->Method("GetAbs", &MatrixMxN::GetAbs)
                ->Method("GetSquare", &MatrixMxN::GetSquare)
                ->Method("OuterProduct", &OuterProduct)
                ->Method("VectorMatrixMultiply", &VectorMatrixMultiply)
                ->Method("VectorMatrixMultiplyLeft", &VectorMatrixMultiplyLeft)
                ->Method("MatrixMatrixMultiply", &MatrixMatrixMultiply);
        }
    } // namespace Internal
} // namespace VQ
