#pragma once
// The one path from the SDK's records to JSON text and back, over the host's JSON
// implementation (FerrantJsonModelImpl in this system). A mediator without an implementation
// answers none, and the caller treats none as a failed conversion.
//
//   ferrant::FerrantJsonModelMediator json(FerrantJsonModelImpl::sharedInstance());
//   std::optional<std::string> body = json.modelToJSONData(request);
//   auto answer = json.modelWithJSON<ferrant::FREncryptResponse>(*body);

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Ferrant/FerrantJsonModelProtocol.h"
#include "Ferrant/core/FRJsonFields.h"

namespace ferrant {

class FerrantJsonModelMediator {
  public:
    explicit FerrantJsonModelMediator(std::shared_ptr<FerrantJsonModelProtocol> impl)
        : impl_(std::move(impl)) {}

    const std::shared_ptr<FerrantJsonModelProtocol>& jsonModelImpl() const { return impl_; }

    // None for text that is not JSON, JSON that is not an object, or members of the wrong
    // type; the reason goes to `error` when given.
    template <class R>
    std::optional<R> modelWithJSON(const std::string& text, std::string* error = nullptr) const {
        if (!impl_) return fail<R>(error, "no JSON implementation");
        auto parsed = impl_->objectFromJsonText(text);
        if (!parsed) return fail<R>(error, "not JSON");
        return readRecord<R>(*parsed, error);
    }
    // The same for JSON already parsed (a member of a larger answer).
    template <class R>
    std::optional<R> modelWithJSONObject(const nlohmann::json& parsed,
                                         std::string* error = nullptr) const {
        if (!impl_) return fail<R>(error, "no JSON implementation");
        return readRecord<R>(parsed, error);
    }

    template <class R>
    std::optional<std::string> modelToJSONData(const R& record) const {
        if (!impl_) return std::nullopt;
        return impl_->jsonTextFromObject(writeRecord(record));
    }

  private:
    template <class R>
    static std::optional<R> fail(std::string* error, const char* why) {
        if (error) *error = why;
        return std::nullopt;
    }

    std::shared_ptr<FerrantJsonModelProtocol> impl_;
};

}  // namespace ferrant
