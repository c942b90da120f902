#pragma once

#include <memory>

#include "platform/db/Link.h"

namespace platform::db {

// What a Connection is to what is opened on it: the owner of the link it runs on. A Recordset
// opened on a connection and a Command given one as its active connection reach the link
// through this part of it, so the Recordset needs no more of the Connection than this.
class LinkOwner {
 public:
  // The link; it is never null.
  const std::shared_ptr<Link>& SharedLink() const { return link_; }

 protected:
  explicit LinkOwner(std::shared_ptr<Link> link) : link_(std::move(link)) {}
  ~LinkOwner() = default;
  LinkOwner(LinkOwner&&) noexcept = default;
  LinkOwner& operator=(LinkOwner&&) noexcept = default;

  std::shared_ptr<Link> link_;
};

}  // namespace platform::db
