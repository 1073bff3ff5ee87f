/*
 * Builds JavaScript expressions that the host runs in a page, and decodes what a page hands back.
 * snapshotStartScript launches the asynchronous snapshot function with the cleaning function as
 * its argument and leaves the outcome in a window property. snapshotPollScript reads that property
 * and removes it once the work is done, and decodeSnapshotResult turns a returned text into the
 * HTML it holds. cleanHtmlScript applies the same cleaning function to HTML parsed into a document
 * of its own. Every text put into a script goes in through quoted, so its quotes, backslashes and
 * line breaks stay inside the string.
 */
#include "offline_snapshot_script.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zoda::offline {

namespace {

// Makes a document safe to keep as a file: nothing in it runs or navigates when it is opened
// again. Read back as HTML, the written text must give the same harmless tree, so whatever the
// serializer writes verbatim (the text of raw-text elements, comments) is removed or escaped.
const char* const kCleanFunction = R"zodajs(
(function () {
  // "<" has no use in a sheet outside its strings, and there the escape means the same
  // character: a style text can then never end its own element.
  const styleText = function (text) {
    return text.replace(/</g, '\\3C ');
  };
  // Elements that run, embed another document, or are written back as raw text.
  const dropped = new Set(['script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet',
    'portal', 'noscript', 'noembed', 'noframes', 'template']);
  const rawText = new Set(['xmp', 'plaintext', 'listing']);
  const animations = new Set(['animate', 'set', 'animatemotion', 'animatetransform']);
  // The browser drops controls and blanks around a scheme, so they count for nothing here.
  const runsScript = function (value) {
    return value.replace(/[\u0000-\u0020]/g, '').toLowerCase().includes('javascript:');
  };
  const startsScript = function (value) {
    return value.replace(/[\u0000-\u0020]/g, '').toLowerCase().startsWith('javascript:');
  };
  return function (doc) {
    const loose = [];
    const walker = doc.createTreeWalker(doc,
      NodeFilter.SHOW_COMMENT | NodeFilter.SHOW_PROCESSING_INSTRUCTION |
      NodeFilter.SHOW_CDATA_SECTION);
    while (walker.nextNode()) loose.push(walker.currentNode);
    loose.forEach(function (node) { if (node.parentNode) node.parentNode.removeChild(node); });

    Array.from(doc.getElementsByTagName('*')).forEach(function (element) {
      if (!doc.contains(element)) return;  // inside one already dropped
      // Names are compared in lower case: an element of another namespace named "SCRIPT" is
      // read back as a script.
      const name = element.localName.toLowerCase();
      if (dropped.has(name)) {
        element.parentNode.removeChild(element);
        return;
      }
      if (name === 'meta' &&
          (element.getAttribute('http-equiv') || '').trim().toLowerCase() === 'refresh') {
        element.parentNode.removeChild(element);
        return;
      }
      if (animations.has(name) && ['to', 'from', 'by', 'values'].some(function (attribute) {
        return runsScript(element.getAttribute(attribute) || '');
      })) {
        element.parentNode.removeChild(element);
        return;
      }
      if (rawText.has(name)) {
        const pre = doc.createElementNS('http://www.w3.org/1999/xhtml', 'pre');
        pre.textContent = element.textContent;
        element.parentNode.replaceChild(pre, element);
        return;
      }
      Array.from(element.attributes).forEach(function (attribute) {
        const full = attribute.name.toLowerCase();
        const local = attribute.localName.toLowerCase();
        if (full.startsWith('on') || local.startsWith('on') || local === 'srcdoc' ||
            startsScript(attribute.value)) {
          element.removeAttributeNode(attribute);
        }
      });
      if (name === 'style') element.textContent = styleText(element.textContent);
    });
  };
})()
)zodajs";

// One asynchronous function, called at once: the cleaned copy of the document as HTML.
// Scripts, frames and preloads are dropped, every address made absolute, the style sheets
// (also those of other origins) rebuilt into one style element, the first 100 images
// inlined, the page's look fixed, a base element added so that what stays relative still
// resolves against the page, and the whole cleaned. Called with the cleaning function.
const char* const kSnapshotFunction = R"zodajs(
(async function (clean) {
  const base = document.location.href;
  const absolute = function (url, against) {
    try {
      return new URL(url, against || base).href;
    } catch (e) {
      return url;
    }
  };
  const stringProperty = function (element, name) {
    const value = element[name];
    return typeof value === 'string' ? value : '';
  };

  const copy = document.cloneNode(true);
  const root = copy.documentElement;
  let head = copy.head;
  if (!head) {
    head = copy.createElement('head');
    root.appendChild(head);
  }
  let body = copy.body;
  if (!body) {
    body = copy.createElement('body');
    root.appendChild(body);
  }
  if (document.body) body.className = document.body.className;
  // Taken now: the copy's images match these by position.
  const liveImages = Array.from(document.querySelectorAll('img'));

  copy.querySelectorAll('script, iframe, noscript, link[rel="prefetch"], link[rel="preload"]')
    .forEach(function (element) { element.remove(); });

  copy.querySelectorAll('[src], [href], [srcset], [data-src]').forEach(function (element) {
    if (element.hasAttribute('src')) {
      const value = element.getAttribute('src');
      const resolved = stringProperty(element, 'src') || value;
      if (!resolved.startsWith('data:')) element.setAttribute('src', absolute(value || resolved));
    }
    if (element.hasAttribute('href')) {
      const value = element.getAttribute('href');
      const resolved = stringProperty(element, 'href') || value;
      if (!resolved.startsWith('data:') && !resolved.startsWith('#') && !value.startsWith('#')) {
        element.setAttribute('href', absolute(value));
      }
    }
    if (element.hasAttribute('srcset')) {
      const items = element.getAttribute('srcset').split(',')
        .map(function (item) { return item.trim(); })
        .filter(function (item) { return item.length > 0; });
      element.setAttribute('srcset', items.map(function (item) {
        const parts = item.split(/\s+/);
        parts[0] = absolute(parts[0]);
        return parts.join(' ');
      }).join(', '));
    }
  });

  // References in a sheet loaded from an address are relative to the sheet's own folder; in
  // the copy its text moves into the page, so they are made absolute first.
  const absoluteReferences = function (text, sheetAddress) {
    const folder = sheetAddress.substring(0, sheetAddress.lastIndexOf('/') + 1);
    return text.replace(/url\(\s*(['"]?)(.*?)\1\s*\)/g, function (match, quote, reference) {
      const ref = reference.trim();
      if (ref.startsWith('data:') || ref.startsWith('http') || ref.startsWith('//')) return match;
      return "url('" + absolute(ref, folder) + "')";
    });
  };
  // Sheets pulled in with @import are inlined where they stood (a copy cannot fetch them),
  // recursively, within bounds: a page's chain of imports can be endless or cyclic.
  const maxImportDepth = 8;
  let sheetsLeft = 300;
  // The condition an import carried (layer, supports, media), put around its inlined text.
  const conditioned = function (text, layer, supports, media) {
    let out = text;
    media = (media || '').trim();
    if (media && media.toLowerCase() !== 'all') out = '@media ' + media + ' {\n' + out + '}\n';
    if (supports) out = '@supports ' + supports + ' {\n' + out + '}\n';
    if (layer !== null && layer !== undefined)
      out = '@layer' + (layer ? ' ' + layer : '') + ' {\n' + out + '}\n';
    return out;
  };
  // A fetched sheet's own @import statements (it cannot be read as rules): each replaced by
  // the text of the sheet it names.
  const importStatement = new RegExp(
    '@import\\s+(?:url\\(\\s*([\'"]?)([^\'")]*)\\1\\s*\\)|([\'"])(.*?)\\3)' +
    '\\s*(layer(?:\\(\\s*([^)]*?)\\s*\\))?)?\\s*(?:supports\\(((?:[^()]|\\([^()]*\\))*)\\))?' +
    '([^;{}]*);', 'gi');
  const fetchedText = async function (address, depth) {
    if (--sheetsLeft < 0) return null;
    try {
      const response = await fetch(address);
      if (!response.ok) return null;
      const text = await response.text();
      const imports = [];
      const rest = text.replace(importStatement,
        function (match, q1, urlRef, q2, stringRef, layerPart, layerName, supports, media) {
          imports.push({ address: absolute((urlRef || stringRef || '').trim(), address),
                         layer: layerPart ? (layerName || '') : null,
                         supports: supports ? '(' + supports + ')' : '', media: media });
          return '';
        });
      let inlined = '';
      if (depth < maxImportDepth) {
        const parts = await Promise.all(imports.map(async function (item) {
          const imported = await fetchedText(item.address, depth + 1);
          return imported === null ? '' :
            conditioned(imported, item.layer, item.supports, item.media);
        }));
        inlined = parts.join('');
      }
      // A @charset may only stand first; the page's own encoding applies in the copy.
      return inlined + absoluteReferences(rest.replace(/@charset\s+[^;]*;/gi, ''), address);
    } catch (failed) {
      return null;
    }
  };
  const isImport = function (rule) {
    return rule.type === 3 || rule.constructor.name === 'CSSImportRule';
  };
  const sheetText = async function (sheet, depth) {
    if (--sheetsLeft < 0) return null;
    let rules = null;
    try {
      rules = Array.from(sheet.cssRules);
    } catch (unreadable) {
      // A sheet of another origin: its text is fetched instead.
    }
    if (rules !== null) {
      const parts = await Promise.all(rules.map(async function (rule) {
        if (!isImport(rule)) {
          const text = rule.cssText + '\n';
          return sheet.href ? absoluteReferences(text, sheet.href) : text;
        }
        // One that did not load (or closed a cycle) has no sheet; beyond the bounds none is
        // followed.
        if (!rule.styleSheet || depth >= maxImportDepth) return '';
        const imported = await sheetText(rule.styleSheet, depth + 1);
        if (imported === null) return '';
        const supports = typeof rule.supportsText === 'string' && rule.supportsText ?
          '(' + rule.supportsText + ')' : '';
        return conditioned(imported, typeof rule.layerName === 'string' ? rule.layerName : null,
          supports, rule.media ? rule.media.mediaText : '');
      }));
      return parts.join('');
    }
    if (!sheet.href) return null;
    ++sheetsLeft;  // counted again by the fetch
    return fetchedText(sheet.href, depth);
  };
  const sheetTexts = await Promise.all(Array.from(document.styleSheets).map(
    function (sheet) { return sheetText(sheet, 0); }));
  copy.querySelectorAll('link[rel="stylesheet"]').forEach(function (element) { element.remove(); });
  // The page's own style elements stay; what they import is in the rebuilt sheet now.
  copy.querySelectorAll('style').forEach(function (element) {
    element.textContent = element.textContent.replace(importStatement, '');
  });
  const styles = copy.createElement('style');
  // Its text is escaped with every other style text by the cleaning.
  styles.textContent = sheetTexts.filter(function (text) { return text !== null; }).join('\n');
  head.appendChild(styles);

  const readAsDataUrl = function (blob) {
    return new Promise(function (resolve, reject) {
      const reader = new FileReader();
      reader.onload = function () { resolve(reader.result); };
      reader.onerror = function () { reject(reader.error); };
      reader.readAsDataURL(blob);
    });
  };
  const copyImages = Array.from(copy.querySelectorAll('img'));
  const inlining = [];
  const count = Math.min(100, liveImages.length, copyImages.length);
  for (let i = 0; i < count; ++i) {
    const source = liveImages[i].src || liveImages[i].getAttribute('src') || '';
    if (!source || source.startsWith('data:')) continue;
    const target = copyImages[i];
    inlining.push((async function () {
      try {
        const response = await fetch(source, { cache: 'force-cache' });
        if (!response.ok) return;
        const dataUrl = await readAsDataUrl(await response.blob());
        target.setAttribute('src', dataUrl);
        target.removeAttribute('srcset');
        target.removeAttribute('loading');
        target.style.visibility = 'visible';
      } catch (failed) {
        // The image keeps its absolute address.
      }
    })());
  }
  await Promise.all(inlining);

  const liveBody = document.body || document.documentElement;
  const bodyStyle = getComputedStyle(liveBody);
  const linkStyle = getComputedStyle(document.querySelector('a') || liveBody);
  const headingStyle = getComputedStyle(document.querySelector('h1') || liveBody);
  const look = copy.createElement('style');
  look.textContent =
    'body { background-color: ' + bodyStyle.backgroundColor + ' !important;' +
    ' color: ' + bodyStyle.color + ' !important;' +
    ' margin: ' + bodyStyle.margin + ' !important;' +
    ' padding: ' + bodyStyle.padding + ' !important;' +
    ' font-family: ' + bodyStyle.fontFamily + ' !important;' +
    ' display: block !important; visibility: visible !important; }\n' +
    'a { color: ' + linkStyle.color + ' !important;' +
    ' text-decoration: ' + linkStyle.textDecoration + ' !important; }\n' +
    'h1, h2, h3 { color: ' + headingStyle.color + ' !important; }\n' +
    '.fossil-banner { position: sticky; top: 0; left: 0; right: 0; background: #FFD700;' +
    ' color: #000; text-align: center; padding: 4px; font-weight: bold; z-index: 99999; }\n';
  head.appendChild(look);

  if (!head.querySelector('meta[name="viewport"]')) {
    const viewport = copy.createElement('meta');
    viewport.setAttribute('name', 'viewport');
    viewport.setAttribute('content', 'width=device-width, initial-scale=1');
    head.appendChild(viewport);
  }
  const baseElement = copy.createElement('base');
  baseElement.setAttribute('href', base);
  head.insertBefore(baseElement, head.firstChild);
  clean(copy);
  return root.outerHTML;
})
)zodajs";

// The key as a JavaScript string literal.
QString quoted(const QString& key) {
    // Writes a one-element JSON array holding the key, so Qt's JSON writer does the escaping; a
    // JSON string is also a JavaScript string literal. For the key a"b the array text is ["a\"b"].
    const QByteArray array = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
    // Drops the first and last byte, the two brackets, leaving "a\"b" with its quotes; compact
    // output puts nothing between a bracket and the quote.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

// The returned expression is a called function that takes the quoted html, parses it with
// DOMParser into a document of its own and calls the cleaner on it; kCleanFunction is itself a
// called function whose value is the cleaner. The cleaner collects comments, processing
// instructions and CDATA with a tree walker and removes them after the walk. It then visits a
// fixed array of all elements, skipping any whose ancestor is already gone, and escapes each "<"
// in style text, so a<b becomes a\3C b. Blanks and controls are stripped before the javascript:
// test, so java script: matches too.
QString cleanHtmlScript(const QString& html) {
    // Parsed apart from the page: nothing in it loads or runs while it is cleaned.
    return QStringLiteral(
               "(function (html) {"
               "  var doc = new DOMParser().parseFromString(html, 'text/html');"
               "  (") +
           QString::fromUtf8(kCleanFunction) +
           QStringLiteral(
               ")(doc);"
               "  return doc.documentElement ? doc.documentElement.outerHTML : '';"
               "})(") +
           quoted(html) + QStringLiteral(")");
}

// Sets window[key] to {done: false} before the snapshot starts. Once its promise settles, the
// property becomes {done: true, html} or {done: true, error}, with the error as text. settle
// writes only while the property still exists, so once a poll has taken and deleted the result,
// nothing is written back. The expression itself gives true at once, before the snapshot ends.
// Promise.resolve takes the snapshot's promise as it is, and a throw inside the async function
// becomes a rejection, so failures arrive as {error}.
QString snapshotStartScript(const QString& key) {
    // %2 is the snapshot function applied to the cleaner. It works on a clone of the live
    // document: it removes scripts, frames, noscript and preload links, makes addresses absolute,
    // and rebuilds every sheet from its rules, or from its fetched text when another origin keeps
    // the rules unreadable. Imports are followed at most 8 deep within a budget of 300 sheets, and
    // their conditions nest with the layer outermost: layer(base) supports(display:grid) screen
    // gives @layer base around @supports (display:grid) around @media screen. The first 100 images
    // are paired with the live ones by position and inlined as data URLs. Both markers are filled
    // in one pass, so no % in the inserted text is replaced.
    return QStringLiteral(
               "(function () {"
               "  var key = %1;"
               "  window[key] = { done: false };"
               "  var settle = function (outcome) { if (window[key]) window[key] = outcome; };"
               "  Promise.resolve(%2).then("
               "    function (html) { settle({ done: true, html: html }); },"
               "    function (error) { settle({ done: true, error: String(error) }); });"
               "  return true;"
               "})()")
        .arg(quoted(key), QString::fromUtf8(kSnapshotFunction) + u'(' +
                              QString::fromUtf8(kCleanFunction) + u')');
}

// Meant to be run repeatedly. It gives null while the snapshot runs, the text "gone" when
// window[key] does not exist, and otherwise the finished state object with html or error. The
// property is deleted before the state is returned, so the result is handed over once, and any
// later poll gives "gone".
QString snapshotPollScript(const QString& key) {
    // The key goes in through quoted, just as in the start script, so both expressions read the
    // same property.
    return QStringLiteral(
               "(function () {"
               "  var key = %1;"
               "  var state = window[key];"
               "  if (!state) return 'gone';"
               "  if (!state.done) return null;"
               "  delete window[key];"
               "  return state;"
               "})()")
        .arg(quoted(key));
}

// Only a QString result is decoded; anything else, such as a null or an object result, gives the
// empty text.
QString decodeSnapshotResult(const QVariant& result) {
    if (result.typeId() != QMetaType::QString) return QString();
    const QString text = result.toString();
    // A text not wrapped in double quotes at both ends, or a lone quote character, is taken as the
    // HTML itself and returned unchanged.
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"')) return text;
    // A JSON text at the top level is only read inside an array here.
    QJsonParseError error;
    // Wrapping gives a one-element array: for the text "a\"b", quotes included, the parse yields
    // an array whose only value is the string a"b.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]", &error);
    // A parse error, or anything other than exactly one string element, falls through to the
    // unquoting by hand below.
    if (error.error == QJsonParseError::NoError && document.array().size() == 1 &&
        document.array().at(0).isString()) {
        return document.array().at(0).toString();
    }
    QString unquoted = text.mid(1, text.size() - 2);
    unquoted.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    unquoted.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    unquoted.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return unquoted;
}

}  // namespace zoda::offline
