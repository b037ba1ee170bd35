#pragma once
// A web request as scripts hold it: the object keeps the request alive while a script has it.
#include <memory>

#include "engine/web/WebRequest.hpp"

namespace script {

struct ScriptWebRequest {
    std::shared_ptr<eng::WebRequest> request;
};

}  // namespace script
