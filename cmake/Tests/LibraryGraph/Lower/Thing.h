// A header of the base library: one class and two free functions of its level.
namespace Lower {
class Thing {
public:
    int Method();
};
int Describe();
int Count();
} // namespace Lower
