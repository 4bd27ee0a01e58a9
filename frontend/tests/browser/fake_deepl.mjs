// A DeepL stand-in on loopback: every text comes back as "译文" plus its own words.
import { createServer } from 'node:http';

export async function startFakeDeepl() {
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      const { text = [] } = JSON.parse(body || '{}');
      response.setHeader('content-type', 'application/json');
      response.end(JSON.stringify({ translations: text.map((t) => ({ detected_source_language: 'EN', text: `译文 ${t}` })) }));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((resolve) => server.close(resolve)) };
}
