# Settings of the build. Each is a cache variable (cmake -DNAME=value) compiled into
# build_settings_table.h; at run time an environment variable of the same name overrides it.
# Entries: NAME | default | secret (ON: never logged) | meaning
set(ZODA_SETTINGS_SPEC
  "ZODA_FIREBASE_API_KEY|demo-api-key|ON|Cloud app option apiKey"
  "ZODA_FIREBASE_APP_ID|1:000000000000:web:zoda|OFF|Cloud app option appId"
  "ZODA_FIREBASE_MESSAGING_SENDER_ID|000000000000|OFF|Cloud app option messagingSenderId"
  "ZODA_FIREBASE_PROJECT_ID|demo-test|OFF|Cloud app option projectId"
  "ZODA_FIREBASE_AUTH_DOMAIN|demo-test.firebaseapp.com|OFF|Cloud app option authDomain"
  "ZODA_FIREBASE_STORAGE_BUCKET|demo-test.appspot.com|OFF|Cloud app option storageBucket"
  "ZODA_FIREBASE_AUTH_URL|https://identitytoolkit.googleapis.com|OFF|Authentication service origin (an emulator: http://127.0.0.1:9099/identitytoolkit.googleapis.com)"
  "ZODA_FIREBASE_TOKEN_URL|https://securetoken.googleapis.com|OFF|Token refresh service origin"
  "ZODA_FIRESTORE_URL|https://firestore.googleapis.com|OFF|Cloud document database origin (an emulator: http://127.0.0.1:8080)"
  "ZODA_GROQ_BASE_URL|https://api.groq.com|OFF|Groq chat-completions service origin"
  "ZODA_GROQ_API_KEY||ON|Groq API key"
  "ZODA_POLLINATIONS_TEXT_URL|https://text.pollinations.ai|OFF|Pollinations text service origin"
  "ZODA_POLLINATIONS_IMAGE_URL|https://image.pollinations.ai|OFF|Pollinations image service origin"
  "ZODA_BYTEZ_BASE_URL|https://api.bytez.com|OFF|Bytez model service origin"
  "ZODA_BYTEZ_API_KEY||ON|Bytez API key"
  "ZODA_BYTEZ_VILT_PUBLISHER|dandelin|OFF|Publisher account in the vilt model id"
  "ZODA_GROQ_TIMEOUT_MS|60000|OFF|Longest wait for a Groq reply, in milliseconds"
  "ZODA_POLLINATIONS_TIMEOUT_MS|90000|OFF|Longest wait for a Pollinations text reply, in milliseconds"
  "ZODA_BYTEZ_TIMEOUT_MS|120000|OFF|Longest wait for one Bytez attempt, in milliseconds"
  "ZODA_BYTEZ_RETRY_WAIT_MS|2000|OFF|Bytez wait before a retry, times the attempt number, in milliseconds"
  "ZODA_PAGE_READ_TIMEOUT_MS|10000|OFF|Longest wait for one script that reads a page for the assistant, in milliseconds"
  "ZODA_CATALOGUE_URL|https://extensions.zodabrowser.com|OFF|Extension catalogue service origin"
  "ZODA_EXAM_HOST|exam.zodabrowser.com|OFF|Host of the exam web site"
  "ZODA_EXAM_TOKEN||ON|Exam-site browser token (11 upper-case letters and digits)"
  "ZODA_SEARCH_URL|https://www.google.com|OFF|Web search service for ordinary tabs (queries go to /search?q=)"
  "ZODA_PRIVATE_SEARCH_URL|https://duckduckgo.com/|OFF|Web search endpoint of privacy tabs (?q= is appended)"
  "ZODA_FONT_SERVICE_URL|https://fonts.googleapis.com|OFF|Web font service origin"
  "ZODA_QUICKLINK_YOUTUBE|https://www.youtube.com|OFF|Quick link: video site"
  "ZODA_QUICKLINK_CHATGPT|https://chatgpt.com|OFF|Quick link: AI chat service"
  "ZODA_QUICKLINK_WIKIPEDIA|https://www.wikipedia.org|OFF|Quick link: encyclopedia portal"
  "ZODA_QUICKLINK_GITHUB|https://github.com|OFF|Quick link: code hosting"
  "ZODA_QUICKLINK_LINKEDIN|https://www.linkedin.com|OFF|Quick link: professional network"
  "ZODA_QUICKLINK_ZODA|https://zodabrowser.com|OFF|Quick link: the organisation behind the product"
  "ZODA_QUICKLINK_REDDIT|https://www.reddit.com|OFF|Quick link: discussion site"
  "ZODA_COMPANY_NAME|ZODA|OFF|Company name: second-last part of the application-support folder"
  "ZODA_PRODUCT_NAME|browser|OFF|Product name: last part of the application-support folder"
  "ZODA_LEGAL_NOTICE|© 2026 ZODA. All rights reserved.|OFF|Legal line of the About dialog"
)

set(_entries "")
foreach(spec IN LISTS ZODA_SETTINGS_SPEC)
  string(REPLACE "|" ";" parts "${spec}")
  list(GET parts 0 name)
  list(GET parts 1 default)
  list(GET parts 2 secret)
  list(GET parts 3 doc)
  set(${name} "${default}" CACHE STRING "${doc}")
  set(value "${${name}}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  if(secret)
    set(secret_cpp "true")
  else()
    set(secret_cpp "false")
  endif()
  string(APPEND _entries "    {\"${name}\", u8\"${value}\", ${secret_cpp}},\n")
endforeach()
set(ZODA_SETTINGS_ENTRIES "${_entries}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings_table.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings_table.h @ONLY)
