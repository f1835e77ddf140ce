// Descriptors and proxies of IUnknown and IDispatch, whose members are not
// carried in call frames: IUnknown's are the proxy's own, IDispatch's go to
// the channel's GetIDsOfNames and Invoke.
#include "platform/com/com_channel.h"
#include "platform/com/interface_descriptor.h"

namespace pellam {

namespace {

class UnknownProxy final : public ProxyBase<UnknownProxy, IUnknown> {
 public:
  using ProxyBase::ProxyBase;
};

class DispatchProxy final : public DispatchProxyBase<DispatchProxy, IDispatch> {
 public:
  using DispatchProxyBase::DispatchProxyBase;
};

}  // namespace

template <>
const InterfaceDescriptor& DescriptorOf<IUnknown>() {
  static const InterfaceDescriptor descriptor{IID_IUnknown, "IUnknown", false,
                                              nullptr,      {},         &MakeProxy<UnknownProxy>};
  return descriptor;
}

template <>
const InterfaceDescriptor& DescriptorOf<IDispatch>() {
  static const InterfaceDescriptor descriptor{
      IID_IDispatch, "IDispatch", false, &DescriptorOf<IUnknown>(), {}, &MakeProxy<DispatchProxy>};
  return descriptor;
}

}  // namespace pellam
