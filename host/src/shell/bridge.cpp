/*
 * Serves the page's /__ipc/ requests and pushes events back to it. handle unescapes the command;
 * "__ready" marks the page ready and flushes queued events, and any other command must be a POST
 * whose lowercased headers and body are gathered, the body kept raw or parsed as JSON, then
 * checked. File commands answer at once; everything else goes to the service runner with a reply
 * that answers the request once. Events emitted while no page is ready wait in a bounded queue,
 * and each load start clears readiness again.
 */
#include "bridge.h"

#include <memory>

#include "gobject_ptr.h"
#include "scheme_handler.h"

namespace ozm::shell {
namespace {

// Events past this many while the page is not ready are dropped without notice.
constexpr size_t kMaxQueuedEvents = 256;

// Keys are lowercased so lookups ignore case; a repeated header keeps the last value, and a null
// value is stored as empty.
void collect_header(const char* name, const char* value, gpointer data) {
  auto* headers = static_cast<std::map<std::string, std::string>*>(data);
  std::string key(name);
  for (char& c : key) c = static_cast<char>(g_ascii_tolower(c));
  (*headers)[key] = value ? value : "";
}

// Reads the whole request body; large raw bodies arrive here in one piece.
bool read_body(WebKitURISchemeRequest* request, std::vector<uint8_t>& out, std::string& error) {
  // A request without a body stream succeeds with an empty body.
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return true;
  // Reads 1 MiB per round into a buffer grown by that much; read_all returns short only at end of
  // stream. A 2.5 MiB body reads 1, 1, then 0.5 MiB and stops; a body of exactly 1 MiB needs a
  // second read that returns 0.
  constexpr size_t kChunk = 1 << 20;
  size_t got = 0;
  for (;;) {
    out.resize(got + kChunk);
    gsize n = 0;
    GError* raw_error = nullptr;
    if (!g_input_stream_read_all(stream.get(), out.data() + got, kChunk, &n, nullptr, &raw_error)) {
      GErrorPtr e(raw_error);
      error = e ? e->message : "could not read the request body";
      return false;
    }
    got += n;
    if (n < kChunk) break;
  }
  // Trims the spare space of the last chunk.
  out.resize(got);
  out.shrink_to_fit();
  return true;
}

void answer_request(WebKitURISchemeRequest* request, Answer answer) {
  switch (answer.kind) {
    case Answer::Kind::Json: {
      // The replace handler swaps invalid UTF-8 for replacement characters instead of throwing
      // during dump.
      std::string text = answer.json.dump(-1, ' ', false, Json::error_handler_t::replace);
      respond(request, 200, "application/json", g_bytes_new(text.data(), text.size()));
      break;
    }
    case Answer::Kind::Bytes: {
      // The bytes move into a heap vector that the GBytes owns and deletes when WebKit releases
      // the body, so the payload is not copied again.
      auto* owned = new std::vector<uint8_t>(std::move(answer.bytes));
      GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); },
                                                owned);
      respond(request, 200, "application/octet-stream", body);
      break;
    }
    case Answer::Kind::Error:
      // The script turns any non-OK status into an Error carrying this text.
      respond_text(request, 500, answer.error);
      break;
  }
}

}  // namespace

Bridge::Bridge(FileCommandEnv files, ServiceRunner services)
    : files_(std::move(files)), services_(std::move(services)) {}

void Bridge::attach(WebKitWebView* view) {
  view_ = view;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

// Only a load start matters; readiness returns when the new page's script posts __ready.
void Bridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new page has no bridge script yet: hold events until it reports ready.
  if (event == WEBKIT_LOAD_STARTED) static_cast<Bridge*>(self)->ready_ = false;
}

void Bridge::handle(WebKitURISchemeRequest* request, const char* encoded_command) {
  // If unescaping fails the command becomes empty and goes on to the checks below.
  GCharPtr decoded(g_uri_unescape_string(encoded_command, nullptr));
  Request r;
  r.command = decoded ? decoded.get() : "";
  // Accepted with any method and answered before the POST check, so the script's plain fetch can
  // mark the page ready.
  if (r.command == "__ready") {
    respond(request, 204, "text/plain", g_bytes_new(nullptr, 0));
    page_ready();
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || g_strcmp0(method, "POST") != 0) {
    respond_text(request, 405, "commands are called with POST");
    return;
  }
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(h, collect_header, &r.headers);
  }
  std::string error;
  std::vector<uint8_t> body;
  if (!read_body(request, body, error)) {
    respond_text(request, 400, error);
    return;
  }
  // Only the exact value "raw" selects a raw body; a missing or other value means JSON.
  const std::string* form = find_header(r, "x-ozm-body");
  r.raw = form && *form == "raw";
  if (r.raw) {
    r.body = std::move(body);
  } else {
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    // An empty body counts as no arguments; parsing without exceptions yields a discarded value on
    // bad JSON.
    r.args = text.empty() ? Json::object() : Json::parse(text, nullptr, false);
    if (r.args.is_discarded()) {
      respond_text(request, 400, "arguments are not valid JSON");
      return;
    }
  }
  if (auto refusal = check_request(r)) {
    respond_text(request, 400, *refusal);
    return;
  }
  if (is_file_command(r.command)) {
    answer_request(request, run_file_command(r, files_));
    return;
  }
  // Shell services may answer later (dialogs): keep the request until they do.
  g_object_ref(request);
  // Shared by every copy of the reply, so only the first answer is sent and the reference is
  // dropped once.
  auto answered = std::make_shared<bool>(false);
  services_(r, [request, answered](Answer a) {
    if (*answered) return;
    *answered = true;
    answer_request(request, std::move(a));
    g_object_unref(request);
  });
}

void Bridge::emit(const std::string& event, const Json& payload) {
  // A null payload travels as an empty string, which the page script turns into undefined.
  std::string json = payload.is_null() ? std::string() : payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (!ready_) {
    if (queued_.size() < kMaxQueuedEvents) queued_.emplace_back(event, std::move(json));
    return;
  }
  send(event, json);
}

void Bridge::page_ready() {
  ready_ = true;
  while (!queued_.empty()) {
    // Events go out in the order they were emitted.
    auto [event, json] = std::move(queued_.front());
    queued_.pop_front();
    send(event, json);
  }
}

// Does nothing before attach has given it a view.
void Bridge::send(const std::string& event, const std::string& payload_json) {
  if (!view_) return;
  // Name and payload travel as arguments, never pasted into script text.
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "name", "s", event.c_str());
  g_variant_dict_insert(&args, "payload", "s", payload_json.c_str());
  webkit_web_view_call_async_javascript_function(
      view_, "if (window.__ozmShellEmit) window.__ozmShellEmit(name, payload);", -1,
      g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ozm::shell
