import { BrowserRouter } from 'react-router';
import { AuthProvider } from '../cloud/AuthProvider';
import { ThemeProvider } from '../theme/ThemeProvider';
import { ConfirmDialogProvider } from '../ui/ConfirmDialog';
import { StartupGate } from './StartupGate';

// The page's routes sit below its base: "/" in the window, the secret base in serve mode. Its
// closing slash stays, so the page's root address is the base itself, which reloads.
function routerBasename(): string {
  return new URL(document.baseURI).pathname;
}

export function App() {
  return (
    <ThemeProvider>
      <AuthProvider>
        <ConfirmDialogProvider>
          <BrowserRouter basename={routerBasename()}>
            <StartupGate />
          </BrowserRouter>
        </ConfirmDialogProvider>
      </AuthProvider>
    </ThemeProvider>
  );
}
