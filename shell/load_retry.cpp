#include "shell/load_retry.h"

#include <utility>

#include "shell/backoff.h"

namespace shell {
namespace {

// The codes are those of the published enumerations (GIO's GIOErrorEnum,
// GResolverError and GTlsError; Foundation's NSURLError codes; WebKit's
// error codes), which never change their values.
namespace glib {
constexpr std::string_view io_domain = "g-io-error-quark";
constexpr long io_cancelled = 19;
constexpr long io_timed_out = 24;
constexpr long io_host_not_found = 28;
constexpr long io_host_unreachable = 37;
constexpr long io_network_unreachable = 38;
constexpr long io_connection_refused = 39;
constexpr long io_connection_closed = 44;  // also G_IO_ERROR_BROKEN_PIPE
constexpr long io_not_connected = 45;

constexpr std::string_view resolver_domain = "g-resolver-error-quark";
constexpr long resolver_not_found = 0;
constexpr long resolver_temporary_failure = 1;

constexpr std::string_view tls_domain = "g-tls-error-quark";
constexpr long tls_bad_certificate = 2;
}  // namespace glib

namespace webkitgtk {
constexpr std::string_view policy_domain = "WebKitPolicyError";
constexpr std::string_view network_domain = "WebKitNetworkError";
constexpr long network_cancelled = 302;
}  // namespace webkitgtk

namespace foundation {
constexpr std::string_view url_domain = "NSURLErrorDomain";
constexpr long cancelled = -999;
constexpr long timed_out = -1001;
constexpr long cannot_find_host = -1003;
constexpr long cannot_connect_to_host = -1004;
constexpr long network_connection_lost = -1005;
constexpr long dns_lookup_failed = -1006;
constexpr long not_connected_to_internet = -1009;
constexpr long international_roaming_off = -1018;
constexpr long call_is_active = -1019;
constexpr long data_not_allowed = -1020;
constexpr long secure_connection_failed = -1200;
constexpr long server_certificate_has_bad_date = -1201;
constexpr long server_certificate_untrusted = -1202;
constexpr long server_certificate_has_unknown_root = -1203;
constexpr long server_certificate_not_yet_valid = -1204;
constexpr long client_certificate_rejected = -1205;
constexpr long client_certificate_required = -1206;
}  // namespace foundation

namespace webkit_cocoa {
constexpr std::string_view domain = "WebKitErrorDomain";
constexpr long cannot_show_mime_type = 100;
constexpr long cannot_show_url = 101;
constexpr long frame_load_interrupted_by_policy_change = 102;
}  // namespace webkit_cocoa

load_failure from_glib_io(long code) {
  switch (code) {
    case glib::io_host_not_found: return load_failure::name_not_resolved;
    case glib::io_connection_refused: return load_failure::connection_refused;
    case glib::io_connection_closed:
    case glib::io_not_connected: return load_failure::connection_reset;
    case glib::io_timed_out: return load_failure::timed_out;
    // WebKit's own cancellations come as WebKitNetworkError; this one is the
    // network stack ending a connection that did not answer in time (a
    // server that takes the connection and never completes the handshake
    // ends so after 10 s).
    case glib::io_cancelled: return load_failure::timed_out;
    case glib::io_host_unreachable: return load_failure::no_route;
    case glib::io_network_unreachable: return load_failure::network_unreachable;
    default: return load_failure::other;
  }
}

load_failure from_foundation(long code) {
  switch (code) {
    case foundation::cannot_find_host:
    case foundation::dns_lookup_failed: return load_failure::name_not_resolved;
    case foundation::cannot_connect_to_host: return load_failure::connection_refused;
    case foundation::network_connection_lost: return load_failure::connection_reset;
    case foundation::timed_out: return load_failure::timed_out;
    case foundation::not_connected_to_internet:
    case foundation::international_roaming_off:
    case foundation::call_is_active:
    case foundation::data_not_allowed: return load_failure::network_unreachable;
    case foundation::server_certificate_has_bad_date:
    case foundation::server_certificate_untrusted:
    case foundation::server_certificate_has_unknown_root:
    case foundation::server_certificate_not_yet_valid: return load_failure::untrusted_certificate;
    case foundation::secure_connection_failed:
    case foundation::client_certificate_rejected:
    case foundation::client_certificate_required: return load_failure::tls;
    case foundation::cancelled: return load_failure::cancelled;
    default: return load_failure::other;
  }
}

}  // namespace

bool is_network_failure(load_failure failure) {
  switch (failure) {
    case load_failure::name_not_resolved:
    case load_failure::connection_refused:
    case load_failure::connection_reset:
    case load_failure::timed_out:
    case load_failure::no_route:
    case load_failure::network_unreachable: return true;
    case load_failure::tls:
    case load_failure::untrusted_certificate:
    case load_failure::refused_navigation:
    case load_failure::cancelled:
    case load_failure::other: return false;
  }
  return false;
}

load_failure classify_load_failure(const engine_error& error) {
  if (error.domain == glib::io_domain) return from_glib_io(error.code);
  if (error.domain == glib::resolver_domain)
    return error.code == glib::resolver_not_found || error.code == glib::resolver_temporary_failure
               ? load_failure::name_not_resolved
               : load_failure::other;
  // A connection dropped during the handshake comes as a TLS failure too:
  // nothing tells it from a server that does not speak TLS, so it is not
  // taken for the network's.
  if (error.domain == glib::tls_domain)
    return error.code == glib::tls_bad_certificate ? load_failure::untrusted_certificate : load_failure::tls;
  if (error.domain == webkitgtk::policy_domain) return load_failure::refused_navigation;
  if (error.domain == webkitgtk::network_domain)
    return error.code == webkitgtk::network_cancelled ? load_failure::cancelled : load_failure::other;
  if (error.domain == foundation::url_domain) return from_foundation(error.code);
  if (error.domain == webkit_cocoa::domain &&
      (error.code == webkit_cocoa::cannot_show_mime_type || error.code == webkit_cocoa::cannot_show_url ||
       error.code == webkit_cocoa::frame_load_interrupted_by_policy_change))
    return load_failure::refused_navigation;
  return load_failure::other;
}

void load_retry::load_started(std::string_view url) {
  started_url_ = url;
  if (phase_ != phase::shown) phase_ = phase::loading;
}

void load_retry::page_shown() { phase_ = phase::shown; }

std::optional<std::chrono::milliseconds> load_retry::load_failed(load_failure failure, std::string_view url,
                                                                 clock::time_point now) {
  if (phase_ == phase::shown) return std::nullopt;
  // A load that was stopped, or that another replaced, leaves the decision
  // to whatever stopped it.
  if (failure == load_failure::cancelled) return std::nullopt;
  if (url.empty()) url = started_url_;
  if (!is_network_failure(failure) || url.empty()) {
    phase_ = phase::idle;
    url_.clear();
    return std::nullopt;
  }
  phase_ = phase::waiting;
  url_ = url;
  failed_at_ = now;
  ++failures_in_a_row_;
  return doubling_wait(first_wait, longest_wait, failures_in_a_row_);
}

std::optional<std::chrono::milliseconds> load_retry::network_changed(bool available, clock::time_point now) {
  if (!available || phase_ == phase::shown) return std::nullopt;
  // The network is new: a failure from here on starts the waits afresh.
  failures_in_a_row_ = 0;
  if (phase_ != phase::waiting) return std::nullopt;
  // At once, but never sooner than the first wait after the last failure:
  // a system that reports its network over and over does not make the
  // window load over and over.
  auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - failed_at_);
  return since >= first_wait ? std::chrono::milliseconds{0} : first_wait - since;
}

std::optional<std::string> load_retry::due() {
  if (phase_ != phase::waiting) return std::nullopt;
  phase_ = phase::loading;
  return std::exchange(url_, {});
}

}  // namespace shell
