#pragma once
// What the caller of an HTTP request hears, always on the UI thread. Any of these calls may
// delete the request; nothing of the request runs after that.
#include "foundation/byte_buffer.h"

#include <string>

namespace os {

class HTTPRequest;

class HttpObserver {
public:
    virtual ~HttpObserver() = default;
    // 0.0 "ServerBusy" when sending starts; bytes so far / content length after each data step
    // when the length is known; 1.0 with the final status text at the end.
    virtual void progress(HTTPRequest* request, double fraction, const std::u16string& status) = 0;
    // The request ended without a body: failure, a status other than 2xx, or the time-out.
    virtual void finished(HTTPRequest* request) = 0;
    // Success: the chunks the observer did not take, in order, or an empty buffer.
    virtual void complete(HTTPRequest* request, const liba::ByteBuffer& body) = 0;
    // Each data step; true takes the chunk, false leaves it for complete().
    virtual bool offer_chunk(HTTPRequest* request, const liba::ByteBuffer& chunk) = 0;
    // Each response header but the length and a valid range (name lower-cased).
    virtual void header(HTTPRequest* request, const std::u16string& name,
                        const std::u16string& value) = 0;
    virtual void content_length(HTTPRequest* request, int length) = 0;
    // "bytes first-last/total"; true takes the range as the whole body.
    virtual bool content_range(HTTPRequest* request, int first, int last, int total) = 0;
};

} // namespace os
