// Everything a generated proxy needs: the proxy adapter and the proxy event.
#ifndef ARA_COM_RUNTIME_PROXY_H_
#define ARA_COM_RUNTIME_PROXY_H_

#include "ara/com/runtime/proxy_adapter.h"
#include "ara/com/runtime/proxy_event.h"
#include "ara/com/types.h"
#include "ara/core/instance_specifier.h"
#include "ara/core/result.h"

#endif  // ARA_COM_RUNTIME_PROXY_H_
