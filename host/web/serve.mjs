// A static file server for one folder, on 127.0.0.1 only, sending a file's .gz beside it to
// browsers that take gzip: the page's test uses it, and
//   node host/web/serve.mjs [FOLDER] [PORT]     (default: build-web, 8000)
// serves the built page for a look in a browser.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves root (an absolute path) on port (0: any free port); resolves to {server, url}.
export async function serveFolder(root, port = 0) {
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400).end();  // a broken % escape
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (file !== root && !file.startsWith(root.endsWith(sep) ? root : root + sep)) {
      response.writeHead(403).end();
      return;
    }
    const type = kTypes[extname(file)] || 'application/octet-stream';
    // The file's gzipped copy beside it, to a browser that takes gzip.
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      try {
        const body = await readFile(file + '.gz');
        response.writeHead(200, {'Content-Type': type, 'Content-Encoding': 'gzip',
                                 'Vary': 'Accept-Encoding'});
        response.end(body);
        return;
      } catch {
        // none: the file as it is
      }
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {'Content-Type': type, 'Vary': 'Accept-Encoding'});
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return {server, url: `http://127.0.0.1:${server.address().port}/`};
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder = 'build-web', port = '8000'] = process.argv.slice(2);
  const {url} = await serveFolder(resolve(folder), Number(port));
  console.log(`glimbor: serving ${folder} at ${url} (Ctrl+C ends)`);
}
